"""An outside DCE/RPC client of the configuration server: binds to IRemote over TCP, asks the version, opens a session,
runs a command whose reply carries a byte stream, closes the session, checks the password "1234, -2" of the server's
platform.ini, and checks that a wrong interface id is refused. With "driver", the server has the driver and the
board model behind it: the client lists the interfaces, sets the width to 320, writes attribute maps back, snaps the model's pixels and grabs frames through the grab thread.
Usage: cfg_peer.py PORT [driver]"""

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
CONFIGURE_FAILED = -0x40007FF5  # 0xBFFF800B
PASSWORD_REJECTED = 5
# The board refuses its reset while a frame transfer is under way; the unit stops all the same.

ROI_WIDTH = 0x3FF601A6
VALUE_COMPONENT = 0
KEEP_FRAME = 0x1
IMAGE_RECORD_MARK = 0x00090000
# The board model's sensor and the byte it writes at column x, line y of a snap.
MODEL_COLUMNS = 640
MODEL_LINES = 480


def model_pixel(x, y, n):
    return (x + 3 * y + 7 * n) & 0xFF


def check_model_frame(image, wanted, n):
    """Checks an image record against frame n of the model, at the width wanted; gives width, height and row."""
    # The mark, then compression, quality, bits, 0, type, width, height, row length, four zeros and the block sizes.
    header = struct.unpack_from("<15I", image, 0)
    expect(header[0] == IMAGE_RECORD_MARK, "record mark %#x" % header[0])
    width, height, row = header[6], header[7], header[8]
    expect((width, height) == (wanted, MODEL_LINES), "image of %dx%d" % (width, height))
    expect(header[14] == 0 and header[13] == row * height, "blocks %d and %d" % (header[13], header[14]))
    pixels = image[60:]
    expect(len(pixels) == row * height, "%d pixel bytes" % len(pixels))
    for y in range(height):
        line = pixels[y * row : y * row + width]
        expected = bytes(model_pixel(x, y, n) for x in range(width))
        expect(line == expected, "line %d differs from the model's frame %d" % (y, n))
    return width, height, row


def model_frame_of(image, wanted):
    """The number, modulo 256, of the model's frame that an image record holds; the whole frame is checked."""
    # 7 x 183 is 1 modulo 256, so the first pixel names the frame.
    n = (183 * image[60]) % 256
    check_model_frame(image, wanted, n)
    return n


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


class ConfigCheckPassword(NDRCALL):
    opnum = 4
    structure = (("first", LONG), ("second", LONG))


class ConfigCheckPasswordResponse(NDRCALL):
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


def command(dce, session, code, payload=b""):
    """Runs a command; gives its status and the reply's bytes."""
    request = ConfigCommand()
    request["session"] = session
    request["code"] = code
    stream = ByteStream()
    stream["size"] = len(payload)
    stream["data"] = payload if payload else NULL
    stream["cursor"] = NULL
    request["input"] = stream
    answer = call(dce, request, ConfigCommandResponse)
    data = b"".join(answer["output"]["data"]) if answer["output"]["size"] else b""
    return answer["status"], data


def counted_text(data, offset):
    (length,) = struct.unpack_from("<I", data, offset)
    return data[offset + 4 : offset + 4 + length].decode("latin-1"), offset + 4 + length


def interface_names(data):
    """The names in a device list: a count, then name, 64-bit serial, description, extra text and two words each."""
    (count,) = struct.unpack_from("<I", data, 0)
    offset, names = 4, []
    for _ in range(count):
        name, offset = counted_text(data, offset)
        offset += 8
        _, offset = counted_text(data, offset)
        _, offset = counted_text(data, offset)
        offset += 8
        names.append(name)
    return names


def value_of(record):
    """The value component's word of a U32 attribute record: key, type, count, then type, component, value each."""
    key, kind, count = struct.unpack_from("<III", record, 0)
    for i in range(count):
        value_type, component, value = struct.unpack_from("<III", record, 12 + 12 * i)
        if component == VALUE_COMPONENT:
            return kind, value
    return kind, None


def with_driver(dce):
    request = ConfigOpen()
    request["engine"] = 0
    request["clientName"] = "peer\x00"
    request["interfaceName"] = "img0\x00"
    answer = call(dce, request, ConfigOpenResponse)
    expect(answer["status"] == 0, "ConfigOpen")
    session = answer["session"]

    # A driver without its board-listing exports answers the listing with CONFIGURE_FAILED; one with them lists img0.
    status, data = command(dce, session, 0)
    if status == CONFIGURE_FAILED:
        print("interfaces: none, the driver cannot list its boards")
    else:
        expect(status == 0, "listing the interfaces: %#x" % (status & 0xFFFFFFFF))
        names = interface_names(data)
        print("interfaces: %s" % names)
        expect("img0" in names, "img0 not listed")

    status, _ = command(dce, session, 1)
    expect(status == 0, "Init: %#x" % (status & 0xFFFFFFFF))
    # The attributes are known once the driver has listed them (command 5); a driver without that export answers
    # CONFIGURE_FAILED and the width stays the sensor's.
    wanted = MODEL_COLUMNS
    status, _ = command(dce, session, 5)
    if status == CONFIGURE_FAILED:
        print("attributes: none, the driver cannot list them")
    else:
        expect(status == 0, "reading the attributes: %#x" % (status & 0xFFFFFFFF))
        status, record = command(dce, session, 3, struct.pack("<I", ROI_WIDTH))
        expect(status == 0, "reading the width: %#x" % (status & 0xFFFFFFFF))
        kind, width = value_of(record)
        expect(width == MODEL_COLUMNS, "width %r" % (width,))
        status, _ = command(dce, session, 4, struct.pack("<IIIIII", ROI_WIDTH, kind, 1, kind, VALUE_COMPONENT, 320))
        expect(status == 0, "setting the width: %#x" % (status & 0xFFFFFFFF))
        status, record = command(dce, session, 3, struct.pack("<I", ROI_WIDTH))
        expect(status == 0 and value_of(record)[1] == 320, "width read back %r" % (value_of(record),))
        wanted = 320
        # Reading the map marks nothing changed, so writing a map back writes only the attributes sent.
        status, _ = command(dce, session, 5)
        expect(status == 0, "reading the attributes again: %#x" % (status & 0xFFFFFFFF))
        status, _ = command(dce, session, 6, struct.pack("<I", 0))
        expect(status == 0, "writing no attributes: %#x" % (status & 0xFFFFFFFF))
        status, _ = command(dce, session, 6, struct.pack("<7I", 1, ROI_WIDTH, kind, 1, kind, VALUE_COMPONENT, 320))
        expect(status == 0, "writing the width in a map: %#x" % (status & 0xFFFFFFFF))

    status, image = command(dce, session, 10, struct.pack("<I", KEEP_FRAME))
    expect(status == 0, "snap: %#x" % (status & 0xFFFFFFFF))
    width, height, row = check_model_frame(image, wanted, 0)
    print("snapped %dx%d, row %d" % (width, height, row))

    # The grab thread keeps the newest frame; each grab request answers the buffer number and that frame, or the
    # number alone before the thread's first frame.
    status, _ = command(dce, session, 11, struct.pack("<I", KEEP_FRAME))
    expect(status == 0, "grab set-up: %#x" % (status & 0xFFFFFFFF))
    frames = []
    for _ in range(100):
        status, reply = command(dce, session, 12)
        expect(status == 0, "grab: %#x" % (status & 0xFFFFFFFF))
        expect(len(reply) >= 4, "grab reply of %d bytes" % len(reply))
        if len(reply) > 4:
            frames.append(model_frame_of(reply[4:], wanted))
        if len(frames) == 3:
            break
    expect(len(frames) == 3, "three grabbed frames")
    expect(frames == sorted(frames), "frames %r go back" % (frames,))
    status, _ = command(dce, session, 16)
    expect(status == 0, "stopping the grab: %#x" % (status & 0xFFFFFFFF))
    status, _ = command(dce, session, 11, struct.pack("<I", 0))
    expect(status == 0, "a grab set-up after the stop: %#x" % (status & 0xFFFFFFFF))
    status, _ = command(dce, session, 16)
    expect(status == 0, "stopping again: %#x" % (status & 0xFFFFFFFF))
    print("grabbed %d frames of the model" % len(frames))

    status, _ = command(dce, session, 2)
    expect(status == 0, "Close: %#x" % (status & 0xFFFFFFFF))
    request = ConfigClose()
    request["session"] = session
    expect(call(dce, request, ConfigCloseResponse)["status"] == 0, "ConfigClose")


def main():
    port = int(sys.argv[1])
    driver = len(sys.argv) > 2 and sys.argv[2] == "driver"
    dce = connect(port)
    dce.bind(uuidtup_to_bin(INTERFACE))

    answer = call(dce, ConfigQueryVersion(), ConfigQueryVersionResponse)
    expect(answer["status"] == 0 and answer["version"] & 0xFFFFFFFF == 0x0250C001, "ConfigQueryVersion")
    if driver:
        with_driver(dce)

    # The password check of platform.ini's "1234, -2", which needs no session.
    for first, second, wanted in ((1234, -2, 0), (1234, 2, PASSWORD_REJECTED)):
        request = ConfigCheckPassword()
        request["first"] = first
        request["second"] = second
        answer = call(dce, request, ConfigCheckPasswordResponse)
        expect(answer["status"] == wanted, "ConfigCheckPassword(%d, %d): %d" % (first, second, answer["status"]))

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
