# The libraries of the web build, compiled with emcc from Debian's source packages.
#
# Emscripten's own ports download from the internet, which a build machine here can't reach,
# so every library the game links is built from the unpacked sources that
# tools/web/fetch_sources.sh leaves in TT_WEB_SOURCES (one folder per package). The targets get
# the names the desktop build finds through pkg-config and CMake's find modules, so the game's
# own CMake code does not change between the two.
set(TT_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-src" CACHE PATH
    "Unpacked Debian sources of the web build's libraries (tools/web/fetch_sources.sh)")

function(tt_web_source var pattern)
    file(GLOB found LIST_DIRECTORIES true "${TT_WEB_SOURCES}/${pattern}")
    list(FILTER found EXCLUDE REGEX "\\.(tar|gz|xz|bz2|dsc|asc)$")
    if(NOT found)
        message(FATAL_ERROR "web build: no ${pattern} in ${TT_WEB_SOURCES}; "
                            "run tools/web/fetch_sources.sh first")
    endif()
    list(GET found 0 dir)
    set(${var} "${dir}" PARENT_SCOPE)
endfunction()

tt_web_source(ZLIB_SRC "zlib-*")
tt_web_source(SDL_SRC "SDL2-2.*")
tt_web_source(SDLIMG_SRC "SDL2_image-*")
tt_web_source(SDLTTF_SRC "SDL2_ttf-*")
tt_web_source(SDLMIX_SRC "SDL2_mixer-*")
tt_web_source(FT_SRC "freetype-*")
tt_web_source(HB_SRC "harfbuzz-*")
tt_web_source(QR_SRC "qrencode-*")
tt_web_source(FMT_SRC "fmtlib-*")
tt_web_source(OSSL_SRC "openssl-*")
tt_web_source(WEBP_SRC "libwebp-*")

# Third-party code keeps its own warnings to itself.
function(tt_web_quiet target)
    target_compile_options(${target} PRIVATE -w -Os)
endfunction()

# --- zlib ---------------------------------------------------------------------------------
add_library(tt_web_zlib STATIC
    ${ZLIB_SRC}/adler32.c ${ZLIB_SRC}/compress.c ${ZLIB_SRC}/crc32.c ${ZLIB_SRC}/deflate.c
    ${ZLIB_SRC}/gzclose.c ${ZLIB_SRC}/gzlib.c ${ZLIB_SRC}/gzread.c ${ZLIB_SRC}/gzwrite.c
    ${ZLIB_SRC}/infback.c ${ZLIB_SRC}/inffast.c ${ZLIB_SRC}/inflate.c ${ZLIB_SRC}/inftrees.c
    ${ZLIB_SRC}/trees.c ${ZLIB_SRC}/uncompr.c ${ZLIB_SRC}/zutil.c)
target_include_directories(tt_web_zlib SYSTEM PUBLIC ${ZLIB_SRC})
target_compile_definitions(tt_web_zlib PRIVATE HAVE_UNISTD_H)
tt_web_quiet(tt_web_zlib)
add_library(ZLIB::ZLIB ALIAS tt_web_zlib)

# --- SDL2: its sources compiled directly with the configuration header it ships for the web --
set(sdl_dirs
    . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual
    libm loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten
    render render/opengles2 render/software sensor sensor/dummy stdlib thread thread/generic
    timer timer/unix video video/emscripten video/yuv2rgb)
set(sdl_sources "")
foreach(d IN LISTS sdl_dirs)
    file(GLOB s "${SDL_SRC}/src/${d}/*.c")
    list(APPEND sdl_sources ${s})
endforeach()
# SDL converts text with the C library's iconv where there is one, which brings musl's tables of
# the legacy CJK encodings (100 KB of the download) for conversions among UTF-8, UTF-16 and
# UCS-4 only: SDL's own converter does those.
list(REMOVE_ITEM sdl_sources ${SDL_SRC}/src/stdlib/SDL_iconv.c)
set(sdl_iconv ${CMAKE_BINARY_DIR}/web-config/sdl_iconv.c)
file(WRITE ${sdl_iconv} "#include \"SDL_config.h\"\n#undef HAVE_ICONV\n#include \"${SDL_SRC}/src/stdlib/SDL_iconv.c\"\n")
list(APPEND sdl_sources ${sdl_iconv})
add_library(tt_web_sdl2 STATIC ${sdl_sources})
# Plain -I, not -isystem: Emscripten's own (SDL 1) headers sit on its system path and would
# otherwise be found first.
target_include_directories(tt_web_sdl2 PUBLIC ${SDL_SRC}/include)
target_include_directories(tt_web_sdl2 PRIVATE ${SDL_SRC}/src)
tt_web_quiet(tt_web_sdl2)

# --- libwebp: its decoder (the page's pictures are WebP where that is smaller) --------------
# The architecture-specific files of dsp/ compile to nothing without their instruction sets.
file(GLOB webp_sources ${WEBP_SRC}/src/dec/*.c ${WEBP_SRC}/src/dsp/*.c ${WEBP_SRC}/src/utils/*.c)
list(FILTER webp_sources EXCLUDE REGEX
     "/(dsp/(enc|cost|ssim|lossless_enc)[^/]*|utils/(bit_writer|huffman_encode|quant_levels)_utils)\\.c$")
add_library(tt_web_webp STATIC ${webp_sources})
target_include_directories(tt_web_webp SYSTEM PUBLIC ${WEBP_SRC}/src)
target_include_directories(tt_web_webp PRIVATE ${WEBP_SRC})
tt_web_quiet(tt_web_webp)

# --- SDL2_image: PNG through its bundled stb_image, WebP through libwebp, saving through its
# bundled miniz. Every format file is compiled: those not switched on define empty stand-ins the
# loader names.
file(GLOB img_sources ${SDLIMG_SRC}/IMG*.c)
list(FILTER img_sources EXCLUDE REGEX "IMG_WIC\\.c$")
add_library(tt_web_sdl2_image STATIC ${img_sources})
target_include_directories(tt_web_sdl2_image PUBLIC ${SDLIMG_SRC})
target_compile_definitions(tt_web_sdl2_image PRIVATE LOAD_PNG USE_STBIMAGE LOAD_BMP LOAD_WEBP
                                                     SDL_IMAGE_SAVE_PNG=1)
target_link_libraries(tt_web_sdl2_image PUBLIC tt_web_sdl2 tt_web_webp)
tt_web_quiet(tt_web_sdl2_image)

# --- FreeType: the modules the CJK faces (CFF) and TrueType fonts need ----------------------
set(ft_config ${CMAKE_BINARY_DIR}/web-config/freetype)
file(WRITE ${ft_config}/ftmodule.h
"FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
")
add_library(tt_web_freetype STATIC
    ${FT_SRC}/src/base/ftsystem.c ${FT_SRC}/src/base/ftinit.c ${FT_SRC}/src/base/ftdebug.c
    ${FT_SRC}/src/base/ftbase.c ${FT_SRC}/src/base/ftbbox.c ${FT_SRC}/src/base/ftglyph.c
    ${FT_SRC}/src/base/ftbitmap.c ${FT_SRC}/src/base/ftmm.c ${FT_SRC}/src/base/ftsynth.c
    ${FT_SRC}/src/base/ftstroke.c
    ${FT_SRC}/src/autofit/autofit.c ${FT_SRC}/src/truetype/truetype.c ${FT_SRC}/src/cff/cff.c
    ${FT_SRC}/src/psaux/psaux.c ${FT_SRC}/src/pshinter/pshinter.c
    ${FT_SRC}/src/psnames/psnames.c ${FT_SRC}/src/sfnt/sfnt.c ${FT_SRC}/src/smooth/smooth.c
    ${FT_SRC}/src/gzip/ftgzip.c)
target_include_directories(tt_web_freetype SYSTEM PUBLIC ${FT_SRC}/include)
target_compile_definitions(tt_web_freetype PRIVATE FT2_BUILD_LIBRARY FT_CONFIG_OPTION_SYSTEM_ZLIB
                                                   "FT_CONFIG_MODULES_H=<ftmodule.h>")
target_include_directories(tt_web_freetype PRIVATE ${ft_config})
target_link_libraries(tt_web_freetype PRIVATE tt_web_zlib)
tt_web_quiet(tt_web_freetype)

# --- HarfBuzz: its one-file build over FreeType -------------------------------------------
# SDL_ttf shapes with OpenType layout over FreeType's metrics; HarfBuzz's own font tables,
# Apple layout, variations and debugging are left out (HB_LEAN, HB_MINI).
add_library(tt_web_harfbuzz STATIC ${HB_SRC}/src/harfbuzz.cc)
target_include_directories(tt_web_harfbuzz SYSTEM PUBLIC ${HB_SRC}/src)
target_compile_definitions(tt_web_harfbuzz PRIVATE HAVE_FREETYPE=1 HB_NO_MT HB_LEAN HB_MINI)
target_compile_options(tt_web_harfbuzz PRIVATE -fno-exceptions -fno-rtti)
target_link_libraries(tt_web_harfbuzz PUBLIC tt_web_freetype)
tt_web_quiet(tt_web_harfbuzz)

# --- SDL2_ttf -----------------------------------------------------------------------------
add_library(tt_web_sdl2_ttf STATIC ${SDLTTF_SRC}/SDL_ttf.c)
target_include_directories(tt_web_sdl2_ttf PUBLIC ${SDLTTF_SRC})
target_compile_definitions(tt_web_sdl2_ttf PRIVATE TTF_USE_HARFBUZZ=1)
target_link_libraries(tt_web_sdl2_ttf PUBLIC tt_web_sdl2 tt_web_harfbuzz tt_web_freetype)
tt_web_quiet(tt_web_sdl2_ttf)

# --- SDL2_mixer: WAV built in, Ogg Vorbis through its bundled stb_vorbis --------------------
file(GLOB mix_sources ${SDLMIX_SRC}/src/*.c)
add_library(tt_web_sdl2_mixer STATIC ${mix_sources}
    ${SDLMIX_SRC}/src/codecs/music_wav.c ${SDLMIX_SRC}/src/codecs/music_ogg_stb.c
    ${SDLMIX_SRC}/src/codecs/load_aiff.c ${SDLMIX_SRC}/src/codecs/load_voc.c
    ${SDLMIX_SRC}/src/codecs/mp3utils.c)
target_include_directories(tt_web_sdl2_mixer PUBLIC ${SDLMIX_SRC}/include)
target_include_directories(tt_web_sdl2_mixer PRIVATE ${SDLMIX_SRC}/src ${SDLMIX_SRC}/src/codecs)
target_compile_definitions(tt_web_sdl2_mixer PRIVATE MUSIC_WAV MUSIC_OGG OGG_USE_STB)
target_link_libraries(tt_web_sdl2_mixer PUBLIC tt_web_sdl2)
tt_web_quiet(tt_web_sdl2_mixer)

add_library(tt_web_sdl2_all INTERFACE)
target_link_libraries(tt_web_sdl2_all INTERFACE tt_web_sdl2_image tt_web_sdl2_ttf
                                                tt_web_sdl2_mixer tt_web_sdl2)
# The game includes <SDL.h> as pkg-config's include path allows.
target_include_directories(tt_web_sdl2_all INTERFACE ${SDL_SRC}/include ${SDLIMG_SRC} ${SDLTTF_SRC}
                                                    ${SDLMIX_SRC}/include)
add_library(PkgConfig::SDL2 ALIAS tt_web_sdl2_all)

# --- libqrencode --------------------------------------------------------------------------
add_library(tt_web_qrencode STATIC
    ${QR_SRC}/bitstream.c ${QR_SRC}/mask.c ${QR_SRC}/mmask.c ${QR_SRC}/mqrspec.c
    ${QR_SRC}/qrencode.c ${QR_SRC}/qrinput.c ${QR_SRC}/qrspec.c ${QR_SRC}/rsecc.c
    ${QR_SRC}/split.c)
target_include_directories(tt_web_qrencode SYSTEM PUBLIC ${QR_SRC})
target_compile_definitions(tt_web_qrencode PRIVATE STATIC_IN_RELEASE=static MAJOR_VERSION=4
                                                   MINOR_VERSION=1 MICRO_VERSION=1
                                                   "VERSION=\"4.1.1\"")
tt_web_quiet(tt_web_qrencode)
add_library(PkgConfig::QRENCODE ALIAS tt_web_qrencode)

# --- fmt ----------------------------------------------------------------------------------
add_library(tt_web_fmt STATIC ${FMT_SRC}/src/format.cc)
target_include_directories(tt_web_fmt SYSTEM PUBLIC ${FMT_SRC}/include)
tt_web_quiet(tt_web_fmt)
add_library(fmt::fmt ALIAS tt_web_fmt)

# --- OpenSSL libcrypto: its own Configure and make, with the algorithms the game uses -------
# OpenSSL generates many of its headers and sources with perl while it builds, so its own
# build system is driven here instead of a file list of ours.
include(ExternalProject)
set(ossl_build ${CMAKE_BINARY_DIR}/web-openssl)
set(ossl_lib ${ossl_build}/src/openssl/libcrypto.a)
set(ossl_options
    linux-generic32 -Os no-asm no-threads no-shared no-dso no-engine no-async no-sock no-tests
    no-ui-console no-afalgeng no-module no-cms no-ct no-ocsp no-ts no-srp no-srtp no-psk
    no-dgram no-ssl3 no-tls no-dtls no-aria no-bf no-camellia no-cast no-idea no-mdc2 no-rc2
    no-rc4 no-rc5 no-rmd160 no-seed no-siphash no-sm2 no-sm3 no-sm4 no-whirlpool no-blake2
    no-scrypt no-comp no-ocb no-cmac no-gost no-ktls no-padlockeng no-capieng no-uplink no-err
    no-ec no-ec2m no-dh no-dsa no-chacha no-poly1305 no-siv no-cmp no-md4 no-rfc3779)
include(ProcessorCount)
ProcessorCount(tt_cores)
# Its make runs beside Ninja's own jobs; a shared machine caps both with TT_WEB_JOBS.
set(TT_WEB_JOBS ${tt_cores} CACHE STRING "Parallel jobs of OpenSSL's own make in the web build")
ExternalProject_Add(tt_web_openssl_build
    SOURCE_DIR ${OSSL_SRC}
    PREFIX ${ossl_build}
    DOWNLOAD_COMMAND ""
    # Configure writes into its tree, so it runs on a copy of the sources.
    PATCH_COMMAND ""
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E copy_directory ${OSSL_SRC} ${ossl_build}/src/openssl
        COMMAND ${CMAKE_COMMAND} -E chdir ${ossl_build}/src/openssl
                ${CMAKE_COMMAND} -E env CC=emcc AR=emar RANLIB=emranlib
                perl ./Configure ${ossl_options}
    BUILD_COMMAND ${CMAKE_COMMAND} -E chdir ${ossl_build}/src/openssl
                  make -j${TT_WEB_JOBS} build_generated libcrypto.a
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ossl_lib}
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY ${ossl_build}/src/openssl/include)
add_library(tt_web_crypto STATIC IMPORTED GLOBAL)
set_target_properties(tt_web_crypto PROPERTIES IMPORTED_LOCATION ${ossl_lib})
target_include_directories(tt_web_crypto SYSTEM INTERFACE ${ossl_build}/src/openssl/include)
add_dependencies(tt_web_crypto tt_web_openssl_build)
add_library(OpenSSL::Crypto ALIAS tt_web_crypto)

# The game reports failures as exceptions; its routines hand over to each other with tail calls
# (every current browser runs WebAssembly tail calls). Exceptions stay JavaScript's: the frame
# loop leaves main by throwing past it, and WebAssembly's own exceptions would run the
# destructors of what main made on its way out (and save only 2 % of the code).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
# Standard-library pieces libc++ 13 lacks (coroutines in std, bit_cast, floating-point
# to_chars/from_chars), ahead of the standard headers they extend.
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/src/platform/web/compat)
