# The programme guide library (tools/zirko-guide): the reader, matching, the
# page's data and downloads; the page itself in Qt WebEngine.
find_package(ZLIB REQUIRED)
zirko_add_test(tst_guide SOURCES tst_guide.cpp LIBS zirko_guide ZLIB::ZLIB LABELS "unit" TIMEOUT 120)
target_compile_definitions(tst_guide PRIVATE GUIDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
zirko_add_test(tst_guidepage SOURCES tst_guidepage.cpp LIBS zirko_guide zirko_browser LABELS "gui" TIMEOUT 120)
# The page shows times in the viewer's zone: one with a half-hour offset and
# no daylight saving, so the expected texts hold all year.
set_property(TEST tst_guidepage APPEND PROPERTY ENVIRONMENT "TZ=Asia/Kolkata")
