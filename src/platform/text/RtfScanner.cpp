#include "platform/text/RtfScanner.h"

namespace penwick::rtf {

bool RtfScanner::looksLikeRtf(const QByteArray& data) {
    qsizetype i = 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
        ++i;
    }
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace penwick::rtf
