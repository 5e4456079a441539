# Read by ctest after the discovered tests: adds the label "threads" to the cases that run work on several
# threads at once, which the ThreadSanitizer build runs (scripts/sanitize tsan). By suite name:
# workers and the owning lock, channels and events, the pedal's connection lock and command queue, the
# headless face's concurrent requests, the statistics sender and its schedule, and the application update.
set(vkt_thread_suites
  core_tests "WorkerPool|RunOnWorker|Guarded|ChannelsAndEvents"
  pedal_tests "ScanForDevices|PedalCommandQueue|ConnectDevice|CommandPrologue|FirmwareUpdateHandOver|RestartQuestion"
  app_tests "StdioHost"
  services_tests "StatsSender|StatsSchedule"
  app_update_tests "AppUpdateTest|RestartTest|SettleTest|PackageInstall")

while(vkt_thread_suites)
  list(POP_FRONT vkt_thread_suites suite pattern)
  foreach(name IN LISTS ${suite}_TESTS)
    if(name MATCHES "^(${pattern})\\.")
      set_tests_properties("${name}" PROPERTIES LABELS "cpp;threads")
    endif()
  endforeach()
endwhile()
