# SPDX-License-Identifier: GPL-3.0-or-later
# The strict integer conversion of typed text on any bytes.
add_executable(fuzz_strtoint ${CMAKE_CURRENT_LIST_DIR}/strtoint.cpp ${CMAKE_SOURCE_DIR}/classic/Convert.cpp)
target_include_directories(fuzz_strtoint PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_strtoint PRIVATE cxx_std_20)
target_link_libraries(fuzz_strtoint PRIVATE Qt6::Core)
target_compile_options(fuzz_strtoint PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_strtoint PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_strtoint PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
