"""An outside DCE/RPC client of the configuration server: binds to IRemote over TCP, asks the version, opens a session,
runs a command whose reply carries a byte stream, closes the session, and checks that a wrong interface id is
refused. Usage: cfg_peer.py PORT"""

import struct
import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import DWORD, LONG, NULL, STR
from impacket.dcerpc.v5.ndr import NDRCALL, NDRPOINTER, NDRSTRUCT, NDRUniConformantArray
from impacket.dcerpc.v5.rpcrt import DCERPCException
from impacket.uuid import uuidtup_to_bin

INTERFACE = ("3dfb19d3-55b8-49a2-bc76-139c0bbd5969", "1.3")
WRONG_INTERFACE = ("3dfb19d3-55b8-49a2-bc76-139c0bbd5968", "1.3")
INVALID_SESSION = -0x40007FF7  # 0xBFFF8009


class Bytes(NDRUniConformantArray):
    item = "c"


class BytesPointer(NDRPOINTER):
    referent = (("Data", Bytes),)


class Byte(NDRSTRUCT):
    structure = (("value", "B"),)


class BytePointer(NDRPOINTER):
    referent = (("Data", Byte),)


class ByteStream(NDRSTRUCT):
    structure = (("size", DWORD), ("data", BytesPointer), ("cursor", BytePointer))


class ConfigOpen(NDRCALL):
    opnum = 0
    structure = (("engine", LONG), ("clientName", STR), ("interfaceName", STR))


class ConfigOpenResponse(NDRCALL):
    structure = (("session", LONG), ("status", LONG))


class ConfigCommand(NDRCALL):
    opnum = 1
    structure = (("session", LONG), ("code", LONG), ("input", ByteStream))


class ConfigCommandResponse(NDRCALL):
    structure = (("output", ByteStream), ("status", LONG))


class ConfigPing(NDRCALL):
    opnum = 2
    structure = (("session", LONG),)


class ConfigPingResponse(NDRCALL):
    structure = (("status", LONG),)


class ConfigClose(NDRCALL):
    opnum = 3
    structure = (("session", LONG),)


class ConfigCloseResponse(NDRCALL):
    structure = (("status", LONG),)


class ConfigQueryVersion(NDRCALL):
    opnum = 5
    structure = ()


class ConfigQueryVersionResponse(NDRCALL):
    structure = (("version", LONG), ("status", LONG))


def connect(port):
    rpc = transport.DCERPCTransportFactory("ncacn_ip_tcp:127.0.0.1[%d]" % port)
    rpc.set_connect_timeout(30)
    dce = rpc.get_dce_rpc()
    dce.connect()
    return dce


def expect(condition, what):
    if not condition:
        print("peer failed: " + what)
        sys.exit(1)


def call(dce, request, response_class):
    dce.call(request.opnum, request)
    return response_class(dce.recv())


def main():
    port = int(sys.argv[1])
    dce = connect(port)
    dce.bind(uuidtup_to_bin(INTERFACE))

    answer = call(dce, ConfigQueryVersion(), ConfigQueryVersionResponse)
    expect(answer["status"] == 0 and answer["version"] & 0xFFFFFFFF == 0x0250C001, "ConfigQueryVersion")

    request = ConfigOpen()
    request["engine"] = 0
    request["clientName"] = "peer\x00"
    request["interfaceName"] = "img0\x00"
    answer = call(dce, request, ConfigOpenResponse)
    expect(answer["status"] == 0 and answer["session"] != 0, "ConfigOpen")
    session = answer["session"]

    request = ConfigCommand()
    request["session"] = session
    request["code"] = 19  # set the image compression: type 0, quality 700
    stream = ByteStream()
    payload = struct.pack("<II", 0, 700)
    stream["size"] = len(payload)
    stream["data"] = payload
    stream["cursor"] = NULL
    request["input"] = stream
    expect(call(dce, request, ConfigCommandResponse)["status"] == 0, "ConfigCommand 19")

    request = ConfigCommand()
    request["session"] = session
    request["code"] = 18  # and read it back
    stream = ByteStream()
    stream["size"] = 0
    stream["data"] = NULL
    stream["cursor"] = NULL
    request["input"] = stream
    answer = call(dce, request, ConfigCommandResponse)
    expect(answer["status"] == 0, "ConfigCommand 18")
    data = b"".join(answer["output"]["data"])
    expect(answer["output"]["size"] == 8 and struct.unpack("<II", data) == (0, 700), "reply %r" % (data,))

    request = ConfigPing()
    request["session"] = session
    expect(call(dce, request, ConfigPingResponse)["status"] == 0, "ConfigPing")
    request = ConfigClose()
    request["session"] = session
    expect(call(dce, request, ConfigCloseResponse)["status"] == 0, "ConfigClose")
    request = ConfigPing()
    request["session"] = session
    expect(call(dce, request, ConfigPingResponse)["status"] == INVALID_SESSION, "ConfigPing after close")
    dce.disconnect()

    dce = connect(port)
    try:
        dce.bind(uuidtup_to_bin(WRONG_INTERFACE))
        expect(False, "a wrong interface id was bound")
    except DCERPCException:
        pass
    finally:
        dce.disconnect()
    print("peer ok")


if __name__ == "__main__":
    main()
