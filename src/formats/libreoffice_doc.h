#pragma once

#include <QString>

#include "common/stop_flag.h"

// Legacy .doc files where Word automation is not available: LibreOffice saves them as DOCX.
namespace lx {

// How long one conversion may run before it is killed and the file fails. A first start with a
// fresh profile takes a few seconds; a hung LibreOffice must not hold the batch for ever.
inline constexpr int kLibreOfficeTimeoutMs = 300'000;

// A new folder for a DOCX handed to a caller, who removes it: "lx_docx_{pid}_XXXXXX" in the
// system temporary folder, so that a later start removes it (remove_stale_scratch_dirs) when
// this process died before its caller could.
QString new_handover_folder();

// Has LibreOffice (`soffice`, headless, with a profile of its own so that a LibreOffice the user
// has open is neither used nor disturbed) save `doc_path` as DOCX, and returns the path of
// "temp.docx" in a new_handover_folder(): the caller removes the file, then the folder. The source
// is converted from a copy, so no lock file appears beside it. After a failure nothing is left
// behind. A run longer than timeout_ms is killed with everything it started; so is a run still
// going when kill_running_children() is called, and one whose `stop` is set (ConversionStopped). A
// batch converts through its OfficeSession instead (office_session.h): this starts a new
// LibreOffice, seconds each time.
QString convert_doc_to_docx_via_libreoffice(const QString& doc_path, const QString& soffice,
                                            int timeout_ms = kLibreOfficeTimeoutMs,
                                            const StopFlag* stop = nullptr);

}  // namespace lx
