// Any text a phone sends must decode to a message or be dropped: no crash, no exception,
// no undefined behaviour, at either stage of a phone. Every decoder of the message table
// (the phone side's readings of the server's messages too) gets the same.
#include "wire_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto message = corvane::decodePhoneMessage(text);
    // The one-pass reading, where it answers, says exactly what the document reading says.
    if (corvane::withinPhoneMessageLimits(text))
        if (const auto flat = corvane::decodeFlatMessage(text)) {
            const auto document = corvane::decodeByDocument(text);
            const auto bits = [](const corvane::PhoneMessage &m) {
                if (const auto *s = std::get_if<corvane::CorvaneState>(&m))
                    return "s" + s->toJson();
                if (const auto *d = std::get_if<corvane::MouseDelta>(&m))
                    return "m" + d->toJson();
                return std::string("-");
            };
            if (bits(*flat) != bits(document))
                std::abort();
        }
    // Whatever decoded must encode again without trouble.
    if (const auto *state = std::get_if<corvane::CorvaneState>(&message))
        (void)state->toJson();
    else if (const auto *mouse = std::get_if<corvane::MouseDelta>(&message))
        (void)mouse->toJson();
    // At admission: a hello, or the frame handed on whole.
    const auto admitted = corvane::decodeAdmissionMessage(text);
    if (const auto *first = std::get_if<corvane::FirstFrame>(&admitted))
        if (first->text != text)
            std::abort();
    for (const corvane::WireEntry &entry : corvane::wireMessages())
        if (const auto decoded = entry.decode(text))
            (void)corvane::encodeWireMessage(*decoded);
    return 0;
}
