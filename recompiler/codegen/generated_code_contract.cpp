#include "generated_code_contract.h"

namespace quomp::contract {

std::string functionSignature(std::string_view name) {
    std::string text;
    text.reserve(5 + name.size() + kFunctionParameters.size());
    text.append("void ").append(name).append(kFunctionParameters);
    return text;
}

std::string stubHeaderPrototype(std::string_view name) {
    std::string text;
    text.reserve(7 + name.size() + kStubHeaderParameters.size());
    text.append("void ").append(name).append(kStubHeaderParameters).append(";\n");
    return text;
}

} // namespace quomp::contract
