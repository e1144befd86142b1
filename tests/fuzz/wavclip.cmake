# SPDX-License-Identifier: GPL-3.0-or-later
# The WAVE header parser of the sound unit on any bytes.
add_executable(fuzz_wavclip ${CMAKE_CURRENT_LIST_DIR}/wavclip.cpp
  ${CMAKE_SOURCE_DIR}/platform/WavClip.cpp)
target_include_directories(fuzz_wavclip PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_wavclip PRIVATE cxx_std_20)
target_compile_options(fuzz_wavclip PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_wavclip PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_wavclip PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
