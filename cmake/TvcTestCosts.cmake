# The longest tests start first. ctest orders tests by their times in the build folder's last
# run (Testing/Temporary/CTestCostData.txt, which each run rewrites); a fresh build has none, so
# the longest would start at random and could end last. A fresh build gets these figures, in
# seconds, of a run at 15 jobs; tests not named here start after them.
set(tvc_cost_file "${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt")
if(NOT EXISTS "${tvc_cost_file}")
    set(tvc_test_costs
        outputs_tst_advanced_output_stops 45
        outputs_tst_advanced_output 35
        outputs_tst_advanced_output_keyframes 25
        outputs_tst_advanced_output_outro 25
        outputs_tst_advanced_output_tracks 22
        TVCPlatformApi_tst_platform_roads 60
        outputs_tst_output_stops 112
        window_tst_outputs 30
        window_tst_outputs_frozen 22
        window_tst_outputs_follows 22
        window_tst_outputs_pause 22
        window_tst_outputs_keyframes 20
        TalvoSetup_tst_setup_desktop 20
        TalvoSetup_tst_setup_install_killed 85
        TalvoSetup_tst_setup_install 40
        outputs_tst_settings_setav 88
        window_tst_teardown_exit 24
        window_tst_teardown 20
        window_tst_teardown_watchdog 20
        window_tst_teardown_road 18
        TalvoSetup_tst_update_road 70
        outputs_tst_settings_setout 74
        outputs_tst_simple_output 35
        outputs_tst_simple_output_files 30
        outputs_tst_simple_output_tracks 20
        app_tst_signal_exit_close 75
        app_tst_signal_exit_broadcast 30
        app_tst_signal_exit 20
        outputs_tst_settings_general 56
        frame_tst_status_reports 25
        frame_tst_status_reports_offline 22
        widzardView_tst_launch_wizard 45
        TVCPlatformApi_tst_road 45
        TVCPlatformApi_tst_camera_road 30
        keltotv_tst_keltotv_golive_end_to_end 40
        frame_tst_status_bar 37
        window_tst_startup 37
        dshow-input_tst_camera_source 36
        twitch_tst_twitch_golive_end_to_end 33
        outputs_tst_autoconfig 32
        outputs_tst_settings_frame 31
        kelto-shopping-live_tst_shopping_golive_end_to_end 31
        studio-api_tst_browser_docks 29
        talvo-mobile-source_tst_rtmp_server 27
        facebook_tst_facebook_golive_end_to_end 25
        window_tst_stats 24
        camfx-session_tst_session_program 23
        account_tst_account_views 23
        services_tst_services 23
        TVCPlatformApi_tst_golive_chains 23
        window_tst_stream_buttons 23
        account_tst_watermark_stream 22
        talvo-monitor-capture_tst_monitor_capture 22
        zorbi_tst_zorbi_golive_end_to_end 22
        talvo-dshow-capture_tst_capture_device 21
        cirklo_tst_cirklo_golive_end_to_end 20
        virtual_tst_motion_files 20
        TVCPlatformApi_tst_golive_end_to_end 20
        libnetclient_tst_timeouts 20
        window_tst_media_bar 20
        kelto-shopping-live_tst_shopping_data_manager 19
        talvo-render_tst_format_convert 19
        app_tst_block_dump 19
        RemoteChat_tst_remote_chat 19
        task-engine-check_tst_engine_check 19
        app_tst_startup_e2e 18
        outputs_tst_autoconfig_load 16
        window_tst_audio_meters 16
        account_tst_update_check 16
        libwebview_tst_browser 16
        kelto-shopping-live_tst_shopping_liveinfo 16
        afreecatv_tst_afreecatv_golive_end_to_end 15
        app_tst_test_module 15
        talvo-mobile-source_tst_mobile_source 15
    )
    set(tvc_cost_lines "")
    while(tvc_test_costs)
        list(POP_FRONT tvc_test_costs tvc_name tvc_cost)
        string(APPEND tvc_cost_lines "${tvc_name} 1 ${tvc_cost}\n")
    endwhile()
    file(WRITE "${tvc_cost_file}" "${tvc_cost_lines}---\n")
endif()
