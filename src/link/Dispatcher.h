#pragma once

#include <string>

namespace kv {

class Engine;

// Every accepted reply passes here: fields confirmed, setup block decoded, transmitter freed,
// then the next line of whatever chain is running.
class Dispatcher {
public:
    explicit Dispatcher(Engine& engine) : e_(engine) {}

    // Called by the transmitter with the reply in EchoString.
    void Dispatch();

private:
    void ColourConfirmedFields(const std::string& reply);
    void DecodeSetupBlockIfAny(const std::string& reply);
    void FreeTransmitter();
    void StartFollowUp(const std::string& reply);

    Engine& e_;
    // This reply was a setup block that could not be decoded.
    bool setupReadFailed_ = false;
};

}  // namespace kv
