# The JUCE modules, compiled once into gravik_juce; every library, deliverable, test and benchmark
# links it instead of compiling the modules again.

pkg_check_modules(GRAVIK_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
pkg_check_modules(GRAVIK_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GRAVIK_SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)

add_library(gravik_juce STATIC)

target_link_libraries(gravik_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::GRAVIK_CODECS
        PkgConfig::GRAVIK_CURL)

target_compile_definitions(gravik_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_AU=0
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_USE_XCURSOR=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:gravik_juce,COMPILE_DEFINITIONS>)

target_include_directories(gravik_juce
    INTERFACE
        $<TARGET_PROPERTY:gravik_juce,INCLUDE_DIRECTORIES>)

set_target_properties(gravik_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The framework's FLAC reader shifts negative samples left (well defined since C++20, and what the
# compiler does); the sanitized build would stop every FLAC load there. Only the framework's own
# code is exempt from that one check.
if(GRAVIK_SANITIZE)
    target_compile_options(gravik_juce PRIVATE -fno-sanitize=shift-base)
    # The modules were a third of the sanitized build at -O2; -O1 halves that and keeps every check.
    target_compile_options(gravik_juce PRIVATE -O1)
endif()
