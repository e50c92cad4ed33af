// A minimal application of the installed library.
#include <torvo/torvo.h>

#include <cstdio>

int main()
{
    const Torvo::SafeString name(QStringLiteral("<b>torvo</b>"), Torvo::SafeString::IsSafe);
    const QVariant upper = Torvo::MetaType::lookup(QVariant::fromValue(name),
                                                   QStringLiteral("upper"));
    const Torvo::SafeString result = Torvo::getSafeString(upper);
    if (result.nested() != QLatin1String("<B>TORVO</B>") || result.isSafe()) {
        std::fprintf(stderr, "unexpected lookup result\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(result.nested()));
    return 0;
}
