# SPDX-License-Identifier: GPL-3.0-or-later
# The simulated card's signal-sequence text (ORBELON_SIM_SIGNAL) on any bytes.
add_executable(fuzz_simsignal ${CMAKE_CURRENT_LIST_DIR}/simsignal.cpp ${CMAKE_SOURCE_DIR}/skydll/sim/SimSignal.cpp)
target_include_directories(fuzz_simsignal PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_simsignal PRIVATE cxx_std_20)
target_compile_options(fuzz_simsignal PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_simsignal PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_simsignal PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
