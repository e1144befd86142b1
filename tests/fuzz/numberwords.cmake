# SPDX-License-Identifier: GPL-3.0-or-later
# The number-words routine on any text.
add_executable(fuzz_numberwords ${CMAKE_CURRENT_LIST_DIR}/numberwords.cpp
  ${CMAKE_SOURCE_DIR}/readout/NumberWords.cpp)
target_include_directories(fuzz_numberwords PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_numberwords PRIVATE cxx_std_20)
target_compile_options(fuzz_numberwords PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_numberwords PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_numberwords PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
