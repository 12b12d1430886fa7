quelmora_test(denoise_fft_tests
  SOURCES real_fft_test.cpp real_fft_plan_test.cpp
  LIBS quelmora_denoise)

quelmora_test(denoise_suppressor_tests
  SOURCES suppressor_state_test.cpp suppressor_spectral_analysis_test.cpp
    suppressor_speech_presence_test.cpp suppressor_synthesis_test.cpp
  LIBS quelmora_denoise)
