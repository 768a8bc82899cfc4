// libFuzzer target: the cost formula evaluator must neither crash nor throw,
// whatever text it is given.
#include "administration/rating/core/formula.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    rating::FormulaEvaluator evaluator;
    evaluator.setVariable("cena", 0.5);
    evaluator.setVariable("cenaMestn", 0.1);
    evaluator.setVariable("sec", 90);
    const bool parsed = evaluator.setExpression(text);
    const bool evaluated = evaluator.evaluate();
    const rating::FormulaEvaluator::Value result = evaluator.result();
    // The result rule: a rejected expression gives 0; whatever is on the stack is a finite number.
    if (!parsed && !result.isZero())
        std::abort();
    if (!result.isFinite() || !std::isfinite(result.toDouble()))
        std::abort();
    if (evaluated != (evaluator.fault() == rating::FormulaFault::None))
        std::abort();
    (void)rating::EvaluateCallFormula(text, 1.5, 0.25, 61);
    return 0;
}
