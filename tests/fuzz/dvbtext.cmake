# SPDX-License-Identifier: GPL-3.0-or-later
# The DVB-text decoder of the adapter name; it lives in the header, so no other source is needed.
add_executable(fuzz_dvbtext ${CMAKE_CURRENT_LIST_DIR}/dvbtext.cpp)
target_include_directories(fuzz_dvbtext PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_features(fuzz_dvbtext PRIVATE cxx_std_20)
target_compile_options(fuzz_dvbtext PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_dvbtext PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(fuzz_dvbtext PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
