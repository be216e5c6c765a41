# The codec libraries that the program loads on the first picture of their format instead of
# at start (libheif with its HEVC and AV1 decoders, and libde265, which the HEIF codec also
# calls itself; libjxl with highway and brotli, libtiff with its compressors, libwebp): a folder
# of JPEGs never maps them. The codecs are compiled
# against their headers as usual; forwarders of the same names (raster/codecs/posix/*Library.cpp)
# open the library by its shared-object name, which is read here from the library linked
# against, so the program asks for exactly the version it was built with.

# lumadeck_soname(<var> <library file>): the SONAME of a shared library (its file name when it
# has none or cannot be read).
function(lumadeck_soname var file)
  get_filename_component(real "${file}" REALPATH)
  get_filename_component(name "${real}" NAME)
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${real}" OUTPUT_VARIABLE dump
      ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND dump MATCHES "SONAME +([^\n ]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${var} "${name}" PARENT_SCOPE)
endfunction()

# lumadeck_loaded_on_use(<name> <library files...>): the sonames of the shared libraries among
# the files, in <name>_SONAMES.
function(lumadeck_loaded_on_use name)
  set(sonames)
  foreach(file IN LISTS ARGN)
    if(file MATCHES "\\.so(\\.|$)")
      lumadeck_soname(soname "${file}")
      list(APPEND sonames "${soname}")
    endif()
  endforeach()
  if(NOT sonames)
    message(FATAL_ERROR "no shared library found for ${name} among: ${ARGN}")
  endif()
  set(${name}_SONAMES "${sonames}" PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  # libde265 decodes 8-bit HEVC pictures in one piece for the HEIF codec directly.
  lumadeck_loaded_on_use(LUMADECK_HEIF ${HEIF_LINK_LIBRARIES} ${DE265_LINK_LIBRARIES})
  lumadeck_loaded_on_use(LUMADECK_JXL ${JXL_LINK_LIBRARIES})
  lumadeck_loaded_on_use(LUMADECK_TIFF ${TIFF_LIBRARIES})
  lumadeck_loaded_on_use(LUMADECK_WEBP ${WEBP_LINK_LIBRARIES})
  # The Debian packages of those libraries (libheif.so.1 is in libheif1, libjxl.so.0.7 in
  # libjxl0.7): no binary names them any more, so the package depends on them by name.
  set(LUMADECK_CODEC_PACKAGES)
  foreach(soname IN LISTS LUMADECK_HEIF_SONAMES LUMADECK_JXL_SONAMES LUMADECK_TIFF_SONAMES
                          LUMADECK_WEBP_SONAMES)
    if(soname MATCHES "^(.*)\\.so\\.(.+)$")
      set(base "${CMAKE_MATCH_1}")
      set(version "${CMAKE_MATCH_2}")
      if(base MATCHES "[0-9]$")
        list(APPEND LUMADECK_CODEC_PACKAGES "${base}-${version}")
      else()
        list(APPEND LUMADECK_CODEC_PACKAGES "${base}${version}")
      endif()
    endif()
  endforeach()
  string(TOLOWER "${LUMADECK_CODEC_PACKAGES}" LUMADECK_CODEC_PACKAGES)
endif()
