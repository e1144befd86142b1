# SPDX-License-Identifier: GPL-3.0-or-later
# The dtv-scan-tables parser on any bytes; seeds in tests/fuzz/corpus/scantable/.
add_executable(fuzz_scantable ${CMAKE_CURRENT_LIST_DIR}/scantable.cpp
  ${CMAKE_SOURCE_DIR}/catalogue/ScanTableParser.cpp)
target_include_directories(fuzz_scantable PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_scantable PRIVATE cxx_std_20)
target_compile_options(fuzz_scantable PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_scantable PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_scantable PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
