# SPDX-License-Identifier: GPL-3.0-or-later
# The NIT and SDT sections read by the real-card library, through libdvbv5's
# table parsers and the summary that fills the extension's network block.
add_executable(fuzz_networktables ${CMAKE_CURRENT_LIST_DIR}/networktables.cpp
  ${CMAKE_SOURCE_DIR}/skydll/dvb/NetworkSummary.cpp)
target_include_directories(fuzz_networktables PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/skydll/dvb)
target_compile_features(fuzz_networktables PRIVATE cxx_std_20)
target_link_libraries(fuzz_networktables PRIVATE PkgConfig::LIBDVBV5)
target_compile_options(fuzz_networktables PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_networktables PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_networktables PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
