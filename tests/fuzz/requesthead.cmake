# SPDX-License-Identifier: GPL-3.0-or-later
# The web readout's request-head parser on any bytes.
add_executable(fuzz_requesthead ${CMAKE_CURRENT_LIST_DIR}/requesthead.cpp
  ${CMAKE_SOURCE_DIR}/remote/RequestHead.cpp ${CMAKE_SOURCE_DIR}/remote/AccessToken.cpp
  ${CMAKE_SOURCE_DIR}/settings/Settings.cpp)
target_include_directories(fuzz_requesthead PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_requesthead PRIVATE cxx_std_20)
target_link_libraries(fuzz_requesthead PRIVATE Qt6::Core)
target_compile_options(fuzz_requesthead PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_requesthead PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_requesthead PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
