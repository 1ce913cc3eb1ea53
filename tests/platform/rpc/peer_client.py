"""An outside DCE/RPC client: binds to the test interface over TCP and calls it, then checks that a wrong interface
and a wrong transfer syntax are refused. Usage: peer_client.py PORT"""

import sys

from impacket.dcerpc.v5 import transport
from impacket.dcerpc.v5.dtypes import DWORD, LONG, STR
from impacket.dcerpc.v5.ndr import NDRCALL, NDRUniConformantArray
from impacket.dcerpc.v5.rpcrt import DCERPCException
from impacket.uuid import uuidtup_to_bin

INTERFACE = ("6d2c6f88-3a8e-4c1f-9d5b-2f0e8a7c4b11", "1.0")
OTHER_INTERFACE = ("3dfb19d3-55b8-49a2-bc76-139c0bbd5969", "1.3")
NDR64 = ("71710533-beba-4937-8319-b5dbef9ccc36", "1.0")


class Bytes(NDRUniConformantArray):
    item = "c"


class Add(NDRCALL):
    opnum = 0
    structure = (("first", LONG), ("second", LONG))


class AddResponse(NDRCALL):
    structure = (("sum", LONG),)


class Echo(NDRCALL):
    opnum = 1
    structure = (("size", DWORD), ("data", Bytes))


class EchoResponse(NDRCALL):
    structure = (("size", DWORD), ("data", Bytes), ("status", LONG))


class Greet(NDRCALL):
    opnum = 2
    structure = (("name", STR),)


class GreetResponse(NDRCALL):
    structure = (("greeting", STR), ("status", LONG))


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


def refused(port, interface, transfer_syntax=None):
    dce = connect(port)
    try:
        if transfer_syntax:
            dce.bind(uuidtup_to_bin(interface), transfer_syntax=transfer_syntax)
        else:
            dce.bind(uuidtup_to_bin(interface))
    except DCERPCException:
        return True
    finally:
        dce.disconnect()
    return False


def main():
    port = int(sys.argv[1])
    dce = connect(port)
    dce.bind(uuidtup_to_bin(INTERFACE))

    request = Add()
    request["first"] = 40
    request["second"] = 2
    expect(dce.request(request, checkError=False)["sum"] == 42, "Add")

    request = Greet()
    request["name"] = "img0\x00"
    answer = dce.request(request)
    greeting = answer["greeting"]
    expect(greeting in ("hello, img0\x00", b"hello, img0\x00"), "Greet: %r" % (greeting,))

    # Small fragments out, and a reply longer than one fragment back.
    dce.set_max_fragment_size(1000)
    payload = bytes(index * 7 % 256 for index in range(20000))
    request = Echo()
    request["size"] = len(payload)
    request["data"] = payload
    answer = dce.request(request)
    expect(answer["size"] == len(payload) and b"".join(answer["data"]) == payload, "Echo")
    dce.disconnect()

    expect(refused(port, OTHER_INTERFACE), "a wrong interface was bound")
    expect(refused(port, INTERFACE, NDR64), "a wrong transfer syntax was bound")
    print("peer ok")


if __name__ == "__main__":
    main()
