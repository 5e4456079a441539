# The suites whose cases run work on several threads at once, by test program: workers, the command host's
# lanes and the owning lock, channels and events, the pedal's connection lock and command queue, the headless
# face's concurrent requests, the statistics sender and its schedule, and the application update. Read at
# configure time (the ThreadSanitizer build compiles only the test sources that define them) and by ctest
# (thread_labels.cmake).
set(vkt_thread_suites
  core_tests "WorkerPool|RunOnWorker|Guarded|ChannelsAndEvents|CommandHostTest"
  pedal_tests "ScanForDevices|PedalCommandQueue|ConnectDevice|CommandPrologue|FirmwareUpdateHandOver|RestartQuestion"
  app_tests "StdioHost"
  services_tests "StatsSender|StatsSchedule"
  app_update_tests "AppUpdateTest|RestartTest|SettleTest|PackageInstall")
