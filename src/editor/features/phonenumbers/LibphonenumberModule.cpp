#include "editor/features/phonenumbers/LibphonenumberModule.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <climits>

namespace penwick {

std::vector<std::pair<qsizetype, qsizetype>>
LibphonenumberModule::find(const QByteArray& utf8, const QString& region) const {
    using namespace i18n::phonenumbers;
    std::vector<std::pair<qsizetype, qsizetype>> found;
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(),
                               std::string(utf8.constData(), std::size_t(utf8.size())),
                               region.toStdString(), PhoneNumberMatcher::VALID, INT_MAX);
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        const auto start = qsizetype(match.start());
        found.emplace_back(start, start + qsizetype(match.length()));
    }
    return found;
}

} // namespace penwick
