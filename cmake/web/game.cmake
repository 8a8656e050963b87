# The page: the game's code, a first package of what the first screen needs, and the files it
# streams later, laid out in ${CMAKE_BINARY_DIR}/site with content-hashed names
# (tools/web/stage_assets.py, tools/web/make_site.py).
set(TT_HOST_ASSETS "${CMAKE_SOURCE_DIR}/build/release/assets" CACHE PATH
    "Assets made by a desktop build (its asset tools run on the build machine)")
set(TT_WEB_REVIEW_URL "" CACHE STRING
    "The store page the rating prompt's Rate opens in the browser (empty: no rating prompt)")
if(NOT EXISTS "${TT_HOST_ASSETS}/Data.txt")
    message(FATAL_ERROR "web build: no packaged assets in ${TT_HOST_ASSETS}; "
                        "build the release preset first (tools/quickstart.sh web does both)")
endif()

# The fonts of the page hold only the characters the game can show: every language's in full,
# and each language's own for the cut the page fetches first.
set(tt_web_fonts ${CMAKE_BINARY_DIR}/web-fonts)
file(GLOB tt_text_tables CONFIGURE_DEPENDS ${TT_HOST_ASSETS}/*/*.json)
file(GLOB_RECURSE tt_screen_files CONFIGURE_DEPENDS ${TT_HOST_ASSETS}/UI/*.json)
add_custom_command(
    OUTPUT ${tt_web_fonts}/fonts.stamp
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py --out ${tt_web_fonts}
            --assets ${TT_HOST_ASSETS}
    COMMAND ${CMAKE_COMMAND} -E touch ${tt_web_fonts}/fonts.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/subset_fonts.py ${tt_text_tables} ${tt_screen_files}
            ${TT_HOST_ASSETS}/Data.txt
    COMMENT "Subsetting the CJK fonts for the page"
    VERBATIM)

# The assets in the page's two steps: pictures as WebP, short sounds as Ogg Vorbis.
set(tt_web_stage ${CMAKE_BINARY_DIR}/web-stage)
file(GLOB_RECURSE tt_host_files CONFIGURE_DEPENDS ${TT_HOST_ASSETS}/*)
list(FILTER tt_host_files EXCLUDE REGEX "/CMakeFiles/|\\.cmake$")
add_custom_command(
    OUTPUT ${tt_web_stage}.stamp
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/stage_assets.py
            --assets ${TT_HOST_ASSETS} --fonts ${tt_web_fonts} --out ${tt_web_stage}
            --review-url=${TT_WEB_REVIEW_URL} --jobs 2
    COMMAND ${CMAKE_COMMAND} -E touch ${tt_web_stage}.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/stage_assets.py ${tt_web_fonts}/fonts.stamp
            ${tt_host_files}
    COMMENT "Laying out the page's assets"
    VERBATIM)
add_custom_target(tt_web_assets DEPENDS ${tt_web_stage}.stamp)
add_dependencies(tiletrio tt_web_assets)

set(tt_shell ${CMAKE_SOURCE_DIR}/src/platform/web/shell.html)
set(tt_js_library ${CMAKE_SOURCE_DIR}/src/platform/web/pixel_ratio.js)
set(tt_sw ${CMAKE_SOURCE_DIR}/src/platform/web/sw.js)
# SDL's audio resumes the page's audio context on the first touch through these helpers; the list
# goes through a file because its names start with '$', which the build's shell would expand.
set(tt_web_js_funcs ${CMAKE_BINARY_DIR}/web-config/library_funcs.json)
file(WRITE ${tt_web_js_funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_target_properties(tiletrio PROPERTIES SUFFIX ".html")
target_link_options(tiletrio PRIVATE
    # The optimizer's passes for size at link (the code is compiled -Os): 2 % off the download.
    -Oz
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
    "SHELL:--js-library ${tt_js_library}"
    "SHELL:--preload-file ${tt_web_stage}/core@/assets")
# The package is made at link time: a new shell or new assets link again.
set_property(TARGET tiletrio APPEND PROPERTY LINK_DEPENDS ${tt_shell} ${tt_js_library}
                                                          ${tt_web_stage}.stamp)

# The site: what the dev server and the browser test serve, nothing else of the build folder.
# Made on every build (it takes a moment): a new service worker or layout needs no new link.
add_custom_target(tt_web_site ALL
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/make_site.py
            --build ${CMAKE_BINARY_DIR} --stage ${tt_web_stage}
            --icon ${TT_HOST_ASSETS}/UI/AppIcon.png --sw ${tt_sw} --out ${CMAKE_BINARY_DIR}/site
    DEPENDS tiletrio
    COMMENT "Making the page's site folder"
    VERBATIM)
