// libFuzzer target: the report template reader, the expression parser and the
// evaluator must neither crash nor hang, whatever text they are given; faults come
// out as ExpressionError or TemplateError only.
#include "administration/reports/core/expression.h"
#include "administration/reports/core/reporttemplate.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzContext : public reports::EvalContext {
public:
    reports::Value name(const QString &lowerName) override
    {
        if (lowerName == QLatin1String("ring_money"))
            return reports::Value::fromNumber(12.5);
        if (lowerName == QLatin1String("pe_name"))
            return reports::Value::fromText(QStringLiteral("Иванов"));
        if (lowerName == QLatin1String("comma"))
            return reports::Value::fromText(QStringLiteral("2,5"));
        if (lowerName == QLatin1String("nothing"))
            return {};
        throw reports::ExpressionError(QStringLiteral("unknown name"));
    }
    reports::Value aggregate(const void *) override { return reports::Value::fromNumber(3); }
    void userFunctionFailed(const QString &, const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    FuzzContext context;
    try {
        const reports::Expression e = reports::Expression::parse(text);
        (void)e.evaluate(context);
        for (const reports::AggregateSite &site : e.aggregates())
            (void)reports::Expression::evaluateArgument(site, context);
    } catch (const reports::ExpressionError &) {
    }
    try {
        const reports::TextTemplate t = reports::TextTemplate::parse(text);
        (void)t.evaluate(context, QStringLiteral("# ##0.00"), QStringLiteral("dd.MM.yyyy"));
    } catch (const reports::ExpressionError &) {
    }
    try {
        (void)reports::ParseTemplate(QStringLiteral("talvora-report 1\n") + text, QStringLiteral("/nonexistent/f.frf"));
    } catch (const reports::TemplateError &e) {
        if (e.fileName().isEmpty())
            std::abort();
    }
    return 0;
}
