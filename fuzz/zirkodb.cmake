# libFuzzer targets for zirko-db's readers (CSV, M3U, PLS, station JSON). They
# link the tool's own reader library, which in this build gets coverage
# instrumentation (so the fuzzer is guided) and the sanitizers (so a fault in
# it is found); the zirko-db built beside them carries the sanitizers too.
# Corpora: fuzz/corpus/zirkodb_<format>/.
#   ninja -C build-fuzz fuzz_zirkodb_csv
#   build-fuzz/fuzz/fuzz_zirkodb_csv -max_total_time=300 fuzz/corpus/zirkodb_csv
target_compile_options(zirko_zirkodb PRIVATE -fsanitize=fuzzer-no-link,${_san})
target_link_options(zirko_zirkodb INTERFACE -fsanitize=${_san})
foreach(_format csv m3u pls json)
  add_executable(fuzz_zirkodb_${_format} fuzz_zirkodb_${_format}.cpp zirkodb_fuzz.h)
  target_compile_options(fuzz_zirkodb_${_format} PRIVATE -fsanitize=fuzzer,${_san})
  target_link_options(fuzz_zirkodb_${_format} PRIVATE -fsanitize=fuzzer,${_san})
  target_link_libraries(fuzz_zirkodb_${_format} PRIVATE zirko_zirkodb)
endforeach()
