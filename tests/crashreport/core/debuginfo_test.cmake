# Reading hostile TD32 data of growing size against a benign floor; prints figures, asserts nothing.
add_executable(td32_bench ${PROJECT_SOURCE_DIR}/tests/bench/td32_bench.cpp)
target_compile_options(td32_bench PRIVATE ${ostrel_warnings})
target_include_directories(td32_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(td32_bench PRIVATE ostrel_crashreport_core)
