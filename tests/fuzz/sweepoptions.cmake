# SPDX-License-Identifier: GPL-3.0-or-later
# The --sweep values (FROM-TO, --polarity, --step, --lnb) and the sweep's plan on any bytes.
add_executable(fuzz_sweepoptions ${CMAKE_CURRENT_LIST_DIR}/sweepoptions.cpp ${CMAKE_SOURCE_DIR}/app/SweepOptions.cpp
  ${CMAKE_SOURCE_DIR}/reception/SweepPlan.cpp ${CMAKE_SOURCE_DIR}/reception/MessageText.cpp)
target_include_directories(fuzz_sweepoptions PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_sweepoptions PRIVATE cxx_std_20)
target_link_libraries(fuzz_sweepoptions PRIVATE Qt6::Core)
target_compile_options(fuzz_sweepoptions PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_sweepoptions PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_sweepoptions PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
