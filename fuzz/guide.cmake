# A libFuzzer target for the programme guide's reader (tools/zirko-guide),
# whose library gets coverage instrumentation and the sanitizers in this
# build. Corpus: fuzz/corpus/guide/.
#   ninja -C build-fuzz fuzz_guide
#   build-fuzz/fuzz/fuzz_guide -max_total_time=300 fuzz/corpus/guide
target_compile_options(zirko_guide PRIVATE -fsanitize=fuzzer-no-link,${_san})
target_link_options(zirko_guide INTERFACE -fsanitize=${_san})
add_executable(fuzz_guide fuzz_guide.cpp)
target_compile_options(fuzz_guide PRIVATE -fsanitize=fuzzer,${_san})
target_link_options(fuzz_guide PRIVATE -fsanitize=fuzzer,${_san})
target_link_libraries(fuzz_guide PRIVATE zirko_guide)
