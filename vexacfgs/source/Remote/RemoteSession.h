// The client side of IRemote: a binding to another controller's configuration server, one session opened there,
// and the numbered commands sent to it.
#pragma once

#include "vexacfgs/source/ConfigSession/ByteStream.h"
#include "vexacfgs/source/ConfigSession/Device.h"

#include "platform/rpc/Runtime.h"

#include <atomic>

class RemoteSession
{
public:
    /// One procedure of the interface with its arguments, run once on the binding handed to it.
    class RemoteProcedureCall
    {
    public:
        virtual ~RemoteProcedureCall() = default;
        /// A call is bound exactly once.
        void SetBinding(rpc::BindingHandle handle);
        virtual int32_t Execute() = 0;

    protected:
        rpc::BindingHandle binding = nullptr;
    };

    /// The procedures of the interface, one class each; a call lives on its caller's stack for one call.
    class OpenCall final : public RemoteProcedureCall
    {
    public:
        /// The server puts the id of the session it opened at `session`.
        OpenCall(SESSION_TYPE type, const char* clientName, const char* interfaceName, int32_t* session);
        int32_t Execute() override;

    private:
        SESSION_TYPE type;
        const char* clientName;
        const char* interfaceName;
        int32_t* session;
    };

    class CloseCall final : public RemoteProcedureCall
    {
    public:
        explicit CloseCall(int32_t session) : session(session) {}
        int32_t Execute() override;

    private:
        int32_t session;
    };

    class CommandCall final : public RemoteProcedureCall
    {
    public:
        /// Both streams must be given; the reply replaces what `out` held.
        CommandCall(int32_t session, uint32_t code, ByteStream_struct* in, ByteStream_struct* out)
            : session(session), code(code), in(in), out(out)
        {}
        int32_t Execute() override;

    private:
        int32_t session;
        uint32_t code;
        ByteStream_struct* in;
        ByteStream_struct* out;
    };

    class PingCall final : public RemoteProcedureCall
    {
    public:
        explicit PingCall(int32_t session) : session(session) {}
        int32_t Execute() override;

    private:
        int32_t session;
    };

    /// The server's password check of two values, which names no session.
    class PasswordCall final : public RemoteProcedureCall
    {
    public:
        PasswordCall(int32_t first, int32_t second) : first(first), second(second) {}
        int32_t Execute() override;

    private:
        int32_t first;
        int32_t second;
    };

    class VersionCall final : public RemoteProcedureCall
    {
    public:
        /// The server puts its module version at `version`.
        explicit VersionCall(int32_t* version) : version(version) {}
        int32_t Execute() override;

    private:
        int32_t* version;
    };

    /// Engine 0 carries everything but the image commands, which go on engine 1.
    static constexpr uint32_t MaxExecutionEngineSize = 2;

    /// Unbound; used for the version query.
    RemoteSession();
    /// Opens a session at the address when the status is 0 on entry, and puts the outcome there.
    RemoteSession(SESSION_TYPE type, const char* clientName, const char* address, const char* interfaceName,
                  int& status);
    /// Closes a session that is open; a failed close still lets go of the bindings.
    virtual ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    ConfigStatus RemoteOpen(SESSION_TYPE type, const char* clientName, const char* address, const char* interfaceName);
    ConfigStatus RemoteClose();
    ConfigStatus RemotePing();
    /// A missing stream is replaced by an empty one. The output's cursor is at its start whatever the outcome.
    ConfigStatus RemoteCommand(uint32_t code, ByteStream_struct* in, ByteStream_struct* out, uint32_t engine);
    static ConfigStatus RemoteQueryVersion(const char* address, int32_t* version);

    /// The port the servers listen on: the registry's "RemotePort", 7750 when it names none.
    static uint32_t GetRemotePort();

    void SetTimeout(uint32_t milliseconds) { timeout = milliseconds; }
    uint32_t GetTimeout() const { return timeout; }
    static void SetGlobalTimeout(uint32_t milliseconds);
    static uint32_t GetGlobalTimeout();

protected:
    ConfigStatus Bind(const char* address);
    ConfigStatus Unbind();
    /// Runs one procedure on an engine's binding; a call that does not complete gives kCfgErrRemoteException.
    ConfigStatus ExecuteCall(RemoteProcedureCall& call, uint32_t engine);

    rpc::BindingHandle binding[MaxExecutionEngineSize] = {};
    int32_t session = 0;
    uint32_t timeout;

private:
    /// The time-out of sessions constructed from now on, in milliseconds.
    static std::atomic<uint32_t> globalTimeout;
};
