#pragma once
// What Corvane's page answers on a connection (src/web/page/pairing.js), for raw clients:
// the proofs over the server's nonce, and the secret a waiting page hands over.
#include "phone_proof.h"
#include "raw_client.h"

#include <nlohmann/json.hpp>

namespace corvane::test {

// What a page answers to the server's nonce (phone_proof.h): the proofs of its device
// key and, when it has one, of the pairing key, with its sealed secret.
inline QByteArray helloText(const QByteArray &device, const QByteArray &nonce, const QByteArray &pair = {})
{
    const QByteArray secret = deviceSecret(device);
    const QByteArray id = deviceId(secret);
    QByteArray text = R"({"type":"hello","id":")" + id + R"(","proof":")" + deviceProof(secret, nonce) + '"';
    if (!pair.isEmpty())
        text += R"(,"pair":")" + pairProof(pair, nonce, id) + R"(","seal":")" + sealSecret(pair, nonce, secret) + '"';
    return text + '}';
}

inline QByteArray enrolText(const QByteArray &device)
{
    return R"({"type":"enrol","secret":")" + deviceSecret(device).toHex() + "\"}";
}

// The nonce of the server's first message to a page.
inline QByteArray nonceOf(RawClient &page)
{
    QByteArray nonce;
    (void)QTest::qWaitFor(
        [&] {
            for (const QByteArray &text : page.texts()) {
                const auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
                if (message.is_object() && message.value("type", "") == "challenge")
                    nonce = QByteArray::fromStdString(message.value("nonce", ""));
            }
            return !nonce.isEmpty();
        },
        3000);
    return nonce;
}

} // namespace corvane::test
