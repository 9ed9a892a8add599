# The prepared PP-OCR models (scripts/install-deps.sh puts them in /usr/local/share or
# LX_PPOCR_DIR) are installed with the program, so the .deb carries them. Without them the
# program still builds and reads with Tesseract.
set(LX_PPOCR_MODELS "$ENV{LX_PPOCR_DIR}" CACHE PATH "Folder of the prepared PP-OCR models")
if(NOT LX_PPOCR_MODELS)
    set(LX_PPOCR_MODELS /usr/local/share/lanxu-docconv/ppocr)
endif()
set(_lx_ppocr_files det.onnx cls.onnx rec_body.onnx rec_head.onnx rec_neck.bin keys.txt)
set(_lx_ppocr_found TRUE)
foreach(_f ${_lx_ppocr_files})
    if(NOT EXISTS "${LX_PPOCR_MODELS}/${_f}")
        set(_lx_ppocr_found FALSE)
    endif()
endforeach()
if(_lx_ppocr_found)
    list(TRANSFORM _lx_ppocr_files PREPEND "${LX_PPOCR_MODELS}/")
    install(FILES ${_lx_ppocr_files} ${CMAKE_CURRENT_SOURCE_DIR}/data/ppocr/README
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lanxu-docconv/ppocr)
else()
    message(WARNING "PP-OCR models not found in ${LX_PPOCR_MODELS} (scripts/install-deps.sh): "
                    "the installed program will read with Tesseract only")
endif()
