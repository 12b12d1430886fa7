quelmora_test(detect_core_tests
  SOURCES detection_settings_test.cpp utterance_tracker_test.cpp meter_model_test.cpp
  LIBS quelmora_detect_core)
