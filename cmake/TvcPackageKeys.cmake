# The keys update and laboratory packages must be signed with (platform/PackageSignature).
# TVC_PACKAGE_PUBLIC_KEY: the hex form of an Ed25519 public key; a real build pins the maker's,
# the run command's build the local services'. A build with the tests also trusts a key of its
# own, made here once, whose private half (TVC_TEST_PACKAGE_KEY) never leaves the build folder;
# a user's package is built without the tests (scripts/package.sh), so it trusts the pinned key only.
set(TVC_PACKAGE_PUBLIC_KEY "" CACHE STRING
    "Hex of the Ed25519 public key that update and laboratory packages are signed with")
if(TVC_PACKAGE_PUBLIC_KEY AND NOT TVC_PACKAGE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "TVC_PACKAGE_PUBLIC_KEY is no hexadecimal key")
endif()
string(LENGTH "${TVC_PACKAGE_PUBLIC_KEY}" tvc_key_length)
if(TVC_PACKAGE_PUBLIC_KEY AND NOT tvc_key_length EQUAL 64)
    message(FATAL_ERROR "TVC_PACKAGE_PUBLIC_KEY must be 64 hexadecimal digits (32 bytes)")
endif()
set(tvc_package_keys "${TVC_PACKAGE_PUBLIC_KEY}")

if(BUILD_TESTING)
    find_program(TVC_OPENSSL openssl REQUIRED)
    set(tvc_test_key_dir "${CMAKE_BINARY_DIR}/package-test-key")
    set(TVC_TEST_PACKAGE_KEY "${tvc_test_key_dir}/private.pem")
    if(NOT EXISTS "${TVC_TEST_PACKAGE_KEY}")
        file(MAKE_DIRECTORY "${tvc_test_key_dir}")
        execute_process(COMMAND "${TVC_OPENSSL}" genpkey -algorithm ed25519 -out "${TVC_TEST_PACKAGE_KEY}"
                        RESULT_VARIABLE tvc_key_result)
        if(NOT tvc_key_result EQUAL 0)
            message(FATAL_ERROR "the test build's package key could not be made")
        endif()
    endif()
    execute_process(COMMAND "${TVC_OPENSSL}" pkey -in "${TVC_TEST_PACKAGE_KEY}" -pubout -outform DER
                            -out "${tvc_test_key_dir}/public.der"
                    RESULT_VARIABLE tvc_key_result)
    if(NOT tvc_key_result EQUAL 0)
        message(FATAL_ERROR "the test build's package key cannot be read")
    endif()
    # The raw key is the last 32 bytes of its DER form.
    file(READ "${tvc_test_key_dir}/public.der" tvc_test_key_der HEX)
    string(LENGTH "${tvc_test_key_der}" tvc_der_length)
    math(EXPR tvc_key_start "${tvc_der_length} - 64")
    string(SUBSTRING "${tvc_test_key_der}" ${tvc_key_start} 64 TVC_TEST_PACKAGE_PUBLIC_KEY)
    list(APPEND tvc_package_keys "${TVC_TEST_PACKAGE_PUBLIC_KEY}")
endif()
list(REMOVE_ITEM tvc_package_keys "")
string(JOIN "," TVC_PACKAGE_PUBLIC_KEYS ${tvc_package_keys})
configure_file("${CMAKE_CURRENT_LIST_DIR}/tvc-package-keys.h.in" "${CMAKE_BINARY_DIR}/generated/tvc-package-keys.h" @ONLY)
