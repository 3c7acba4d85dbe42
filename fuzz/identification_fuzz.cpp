// "*IDN?" replies of any shape. Properties: a field is read only when the
// reply has it (a blank last field does not count), it is that field trimmed,
// and the serial number never comes without the model and version.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "protocol.h"
#include "text_utils.h"

namespace {

using lcr::fuzz::Check;

// Fields a reply has: one per comma, and one more unless the text after the
// last comma is blank.
std::size_t FieldCount(std::string_view reply) {
    const auto commas = static_cast<std::size_t>(std::count(reply.begin(), reply.end(), ','));
    const std::string_view last = reply.substr(reply.rfind(',') + 1);
    return commas + (lcr::TrimText(last).empty() ? 0 : 1);
}

void CheckField(const std::optional<std::string>& field, std::string_view reply) {
    if (field) {
        Check(field->find(',') == std::string::npos, "a field holds no comma");
        Check(lcr::TrimText(*field) == *field, "a field is trimmed");
        Check(reply.find(*field) != std::string_view::npos, "a field is text of the reply");
    }
}

void CheckAnyReply(std::string_view reply) {
    const lcr::Identification id = lcr::ParseIdentification(reply);
    const std::size_t fields = FieldCount(reply);
    Check(id.model.has_value() == (fields >= 2), "the model needs two fields");
    Check(id.version.has_value() == (fields >= 5) && id.serial.has_value() == (fields >= 5),
          "version and serial need all five fields");
    Check(id.complete() == id.serial.has_value(), "complete means a serial number");
    CheckField(id.model, reply);
    CheckField(id.version, reply);
    CheckField(id.serial, reply);
}

// A reply made of five fields gives each field back, trimmed.
void CheckFiveFields(FuzzedDataProvider& input) {
    std::array<std::string, 5> field;
    std::string reply;
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = input.ConsumeRandomLengthString(24);
        std::replace(field[i].begin(), field[i].end(), ',', ';');
        reply += (i == 0 ? "" : ",") + field[i];
    }
    const lcr::Identification id = lcr::ParseIdentification(reply);
    Check(id.model == lcr::TrimText(field[1]), "the model is the second field");
    if (lcr::TrimText(field[4]).empty()) {
        Check(!id.version && !id.serial, "a blank serial number is no serial number");
        return;
    }
    Check(id.version == lcr::TrimText(field[2]), "the version is the third field");
    Check(id.serial == lcr::TrimText(field[4]), "the serial number is the fifth field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckAnyReply(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    CheckFiveFields(input);
    return 0;
}
