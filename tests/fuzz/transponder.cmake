# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue entry parser on any bytes.
add_executable(fuzz_transponder ${CMAKE_CURRENT_LIST_DIR}/transponder.cpp
  ${CMAKE_SOURCE_DIR}/catalogue/Transponder.cpp)
target_include_directories(fuzz_transponder PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_transponder PRIVATE cxx_std_20)
target_compile_options(fuzz_transponder PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_transponder PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_transponder PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
