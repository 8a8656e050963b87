# The page: tiletrio.html with its script, its WebAssembly and one preloaded asset package.
set(TT_HOST_ASSETS "${CMAKE_SOURCE_DIR}/build/release/assets" CACHE PATH
    "Assets made by a desktop build (its asset tools run on the build machine)")
if(NOT EXISTS "${TT_HOST_ASSETS}/Data.txt")
    message(FATAL_ERROR "web build: no packaged assets in ${TT_HOST_ASSETS}; "
                        "build the release preset first (tools/quickstart.sh web does both)")
endif()

# The fonts of the page hold only the characters the game can show: those of the text tables
# and the level data, plus printable ASCII and common punctuation.
set(tt_web_fonts ${CMAKE_BINARY_DIR}/web-fonts)
file(GLOB tt_text_tables ${TT_HOST_ASSETS}/*/*.json)
add_custom_command(
    OUTPUT ${tt_web_fonts}/fonts.stamp
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py --out ${tt_web_fonts}
            ${tt_text_tables} ${TT_HOST_ASSETS}/Data.txt
    COMMAND ${CMAKE_COMMAND} -E touch ${tt_web_fonts}/fonts.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py ${tt_text_tables}
            ${TT_HOST_ASSETS}/Data.txt
    COMMENT "Subsetting the CJK fonts for the page")
add_custom_target(tt_web_fonts DEPENDS ${tt_web_fonts}/fonts.stamp)
add_dependencies(tiletrio tt_web_fonts)

set(tt_shell ${CMAKE_SOURCE_DIR}/src/platform/web/shell.html)
# SDL's audio resumes the page's audio context on the first touch through these helpers; the list
# goes through a file because its names start with '$', which the build's shell would expand.
set(tt_web_js_funcs ${CMAKE_BINARY_DIR}/web-config/library_funcs.json)
file(WRITE ${tt_web_js_funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_target_properties(tiletrio PROPERTIES SUFFIX ".html")
target_link_options(tiletrio PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sFETCH=1
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    # The browser test's probes live in the app library; naming them keeps them in the link.
    -sEXPORTED_FUNCTIONS=_main,_tiletrio_probe_tiles,_tiletrio_probe_progress,_tiletrio_probe_node
    -sMINIFY_HTML=0
    -sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','ccall','UTF8ToString']
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${tt_web_js_funcs}
    # SHELL: keeps each flag with its value (CMake folds repeated options otherwise).
    "SHELL:--shell-file ${tt_shell}"
    "SHELL:--preload-file ${TT_HOST_ASSETS}@/assets"
    "SHELL:--preload-file ${tt_web_fonts}/fonts@/assets/fonts"
    "SHELL:--exclude-file *.cmake"
    "SHELL:--exclude-file *CMakeFiles*"
    "SHELL:--exclude-file *CTestTestfile*")
# The package is made at link time: a new shell, fonts or level data links again.
set_property(TARGET tiletrio APPEND PROPERTY LINK_DEPENDS ${tt_shell} ${tt_web_fonts}/fonts.stamp
                                                          ${TT_HOST_ASSETS}/Data.txt)
