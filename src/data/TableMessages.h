#pragma once

namespace tabwell::data::tablemessages {

inline constexpr const char *kDataSetEmpty = "Operation bei leerer Datenmenge nicht ausführbar";
inline constexpr const char *kNoFileToWrite = "Die Tabelle hat keine Datei, in die geschrieben werden kann";

} // namespace tabwell::data::tablemessages
