# The longest tests start first. ctest orders tests by their times in the build folder's last
# run (Testing/Temporary/CTestCostData.txt, which each run rewrites); a fresh build has none, so
# the longest would start at random and could end last. A fresh build gets these figures, in
# seconds, of a run at 15 jobs; tests not named here start after them. The tests that hold
# several job slots take their place in the order from here (tvc_reserved_first).
set(tvc_test_costs
        outputs_tst_advanced_output 75
        TalvoSetup_tst_update_road 70
        TalvoSetup_tst_setup_install 67
        TalvoSetup_tst_setup_install_killed 67
        window_tst_outputs 66
        app_tst_signal_exit_close 64
        TVCPlatformApi_tst_platform_roads 61
        TalvoSetup_tst_setup_desktop 57
        outputs_tst_simple_output 51
        outputs_tst_settings_setav 45
        window_tst_teardown 45
        widzardView_tst_launch_wizard 44
        app_tst_signal_exit 41
        app_tst_signal_exit_moments 45
        keltotv_tst_keltotv_golive_end_to_end 41
        talvo-mobile-source_tst_rtmp_peers 41
        frame_tst_status_reports 39
        TVCPlatformApi_tst_road 37
        outputs_tst_settings_setout 37
        frame_tst_status_bar 34
        kelto-shopping-live_tst_shopping_golive_end_to_end 32
        dshow-input_tst_camera_source 31
        outputs_tst_output_stops 30
        talvo-mobile-source_tst_rtmp_server 30
        outputs_tst_settings_general 28
        twitch_tst_twitch_golive_end_to_end 28
        outputs_tst_settings_frame 27
        outputs_tst_advanced_output_stops 26
        facebook_tst_facebook_golive_end_to_end 26
        TVCPlatformApi_tst_golive_end_to_end 25
        window_tst_stream_buttons 25
        outputs_tst_simple_output_files 24
        outputs_tst_autoconfig 23
        talvo-monitor-capture_tst_monitor_capture 22
        studio-api_tst_browser_docks 22
        TVCPlatformApi_tst_golive_chains 22
        account_tst_account_views 22
        youtube_tst_youtube_golive_end_to_end 22
        frame_tst_status_reports_offline 22
        window_tst_media_bar 21
        talvo-dshow-capture_tst_capture_device 20
        RemoteChat_tst_remote_chat 20
        account_tst_watermark_stream 20
        window_tst_startup 20
        cirklo_tst_cirklo_golive_end_to_end 19
        libnetclient_tst_timeouts 19
        window_tst_stats 19
        outputs_tst_advanced_output_keyframes 18
        talvo-bgm-plugins_tst_bgm_source 18
        camfx-session_tst_session_program 18
        window_tst_outputs_frozen 17
        outputs_tst_advanced_output_outro 17
        virtual_tst_motion_files 17
        services_tst_services 17
        window_tst_teardown_exit 17
        dshow-input_tst_camera_source_retries 16
        afreecatv_tst_afreecatv_golive_end_to_end 16
        app_tst_block_dump 16
        outputs_tst_autoconfig_load 16
        window_tst_outputs_follows 16
        account_tst_update_check 16
        talvo-mobile-source_tst_mobile_source 16
        outputs_tst_advanced_output_tracks 15
        window_tst_outputs_pause 15
        window_tst_audio_meters 15
        libwebview_tst_browser 14
        window_tst_outputs_keyframes 14
        task-engine-check_tst_engine_check 14
        obs-ext_tst_obs_ext_media 14
        window_tst_bgm_library 14
        outputs_tst_simple_output_tracks 13
        stickers_tst_giphy_api 13
        TVCPerformance_tst_perf_counter 13
        app_tst_test_module 13
        virtualcam-module_tst_vcam_camera 13
        scripts_tst_services 12
        window_tst_teardown_watchdog 12
        twitch_tst_twitch_platform 12
        youtube_tst_youtube_api 11
        TVCPlatformApi_tst_golive_policy 11
        obs-ext_tst_obs_ext_mediainfo 11
        app_tst_module_monitor 11
        talvo-render_tst_format_convert 11
        youtube_tst_youtube_platform 10
        talvo-render_tst_face_helper 10
        channels_tst_channels_area 10
        TVCPlatformApi_tst_camera_road 10
        talvo-render_tst_render_engine 7
        camera-plugin_tst_virtual_background 5
        talvo-x265_tst_x265_module 4
        beautyPlugin_tst_beauty_camera 3
        TVCDrawPen_tst_drawpen_recording 3
        frame_tst_editable_preview_scale_2 2
        frame_tst_editable_preview 2
        TVCDrawPen_tst_drawpen_render 2
)
set(tvc_cost_file "${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt")
if(NOT EXISTS "${tvc_cost_file}")
    set(tvc_cost_lines "")
    set(tvc_costs_left ${tvc_test_costs})
    while(tvc_costs_left)
        list(POP_FRONT tvc_costs_left tvc_name tvc_cost)
        string(APPEND tvc_cost_lines "${tvc_name} 1 ${tvc_cost}\n")
    endwhile()
    file(WRITE "${tvc_cost_file}" "${tvc_cost_lines}---\n")
endif()
