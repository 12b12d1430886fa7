quelmora_test(replay_unit_tests
  SOURCES replay_options_test.cpp replay_audio_file_test.cpp replay_report_test.cpp
  LIBS quelmora_replay_io PkgConfig::SNDFILE)
