/* The grammar of new-style camera files. Almost every place where a token can be missing or wrong has an error
   alternative whose action reports a precise message and ends the parse. The scanner's modes are switched by the
   empty action points below; they rely on the parser's default reductions, which read no look-ahead. */
%code requires {
#include "vexa/source/User/CameraFile/ParseValue.h"
}

%code {
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/util/Text.h"
#include "vexa/VexaAttributes.h"
#include "vexa/source/User/CameraFile/CameraFileText.h"
#include "vexa/source/User/CameraFile/ParseContext.h"
#include "vexa/source/User/CameraFile/InterfaceInfo.h"
#include "vexa/source/User/CameraFile/SerialBaudRates.h"
#include "vexa/source/User/TapDemystify/TapDemystify.h"

static int yylex(ParseValue* value, void* parseContext);
static void yyerror(void* parseContext, const char* message);

#define CTX (static_cast<ParseContext*>(parseContext))
#define LEX (CTX->Scanner())
#define TEXT(value) (LEX->Text((value).text))
#define LIST(value) (LEX->List((value).list))
#define FAIL(...)                           \
    do {                                    \
        CTX->ReportError(__VA_ARGS__);      \
        YYABORT;                            \
    } while (0)
/* The two forms of a message: at the end of the input, or quoting the token found. */
#define FAIL_FOUND(atEnd, found)            \
    do {                                    \
        if (LEX->AtEndOfInput())            \
            FAIL("%s", atEnd);              \
        FAIL(found, LEX->YYText());         \
    } while (0)
#define CHECK(ok)                           \
    do {                                    \
        if (!(ok))                          \
            YYABORT;                        \
    } while (0)
#define SET(key, value) CHECK(CTX->SetBinderValue((key), static_cast<uint32_t>(value)))
#define SET_DOUBLE(key, value) CHECK(CTX->SetBinderValue((key), static_cast<double>(value)))

/* Codes of the enumerations whose keywords only say which was given. */
enum : int32_t {
    kLow = 0, kHigh = 1,           /* polarity bit */
    kTtl = 0, kRs422 = 1,          /* kind bit */
    kDriveHigh = 2, kDriveLow = 3, kDriveTristate = 4,
    kLeft = 0, kRight = 1, kBottom = 0, kTop = 1,
    kEven = 0, kOdd = 1, kNext = 2,
};

/* Tap positions whose index and lane follow from the position itself. */
enum : int32_t {
    kTapNormal = 1, kTapAdjacent = 2, kTapHalfTop = 3, kTapQuadTopLeft = 7, kTapQuadBottomRight = 10,
    kTapQuadHorizontal1 = 11, kTapQuadHorizontal4 = 14, kTapQuadVertical1 = 15, kTapQuadVertical4 = 18,
    kTapOctHorizontal1 = 19, kTapOctHorizontal8 = 26, kTapQuadSplitAdjacent = 416,
};

constexpr uint32_t kMaxTap = 7;

static bool ToInterfaceType(ParseContext& context, const std::string& name, InterfaceType& type);
static bool SetLutTransform(ParseContext& context, const std::vector<uint32_t>& values);
static bool SetDataFpgaControl(ParseContext& context, uint32_t control);
static bool SetBaudRate(ParseContext& context, int32_t rate);
static bool AddTapStatement(ParseContext& context, int32_t number, int32_t position, int32_t start);
static bool SetSimultaneousTaps(ParseContext& context, const std::vector<uint32_t>& taps);
static bool AddTrigger(ParseContext& context, int32_t type, int32_t number, int32_t polarity, int32_t action,
                       double delay, int32_t unit);
}

%define api.pure full
%define api.value.type {ParseValue}
%define api.token.prefix {TOK_}
%parse-param {void* parseContext}
%lex-param {void* parseContext}

%token KW_1X2 KW_2DRAMP ACQUISITIONBITSTREAM ACQUISITIONBITSTREAMCOMPRESSED ACQUISITIONTRIGGERS ACQUISITIONWINDOW
%token ACQWINHEIGHTREF ACQWINWIDTHREF ACQWINXOFFREF ACQWINYOFFREF ACTION ADJACENT ANALOG ANALOGBANDWIDTH ANALOGPARAMS
%token AREA ATTRIBUTE BAUD BINARY BINARYTHRESHOLD BINNINGMODE BITDEPTH BITSPERCOMPONENT BLACKLEVEL BLANKPOLARITY
%token BLANKWIDTH BOARDDATA BOTTOM BUFFER BUFFERLIST BURSTVAL CAMERAFILE CAMERARESET CAMERATYPE CAPTUREFOLLOWSPG
%token CHANNEL0 CHANNEL1 CHANNEL2 CHANNEL3 CHECKSUM CLAMPPOLARITY CLAMPSTART CLAMPSTARTREF CLAMPSTOP CLAMPSTOPREF
%token CLOCK CLOCKDIV4 CLOCKSELECT COAST COLUMNENDS COMMAND CONFIGDELAY CONFIGPIN3 CONTINUOUS CONTINUOUSPG
%token CONTROLLINESSOURCE CREATIONDATE CSYNC CSYNCIN CSYNCOUT CSYNCPOLARITY CSYNCRAW CSYNCSOURCE CURRENT
%token CURRENTLIMITCONTINUOUS CURRENTLIMITSTROBED DATABITS DATAFPGACONTROL DATALINES DEFAULT DELAY DELAYHSYNC
%token DELAYVSYNC DESCRIPTION DESIREDOUTPUTCURRENT DETECTPCLK DIGITAL DISABLEIORDY DISPLAY DPAOFFSET DSPFILTER DTR
%token DVALHIGHTRUE DVALMODE ENABLEA ENABLEB ENABLEC ENABLED ENABLES ENDOFACQUISITION EVEN EXPOSURETIME EXTERNAL
%token EXTERNALLIGHTING24V EXTERNALLIGHTINGTTL EXT_HV_SYNCH EXT_HV_SYNCH_HLCK_ONLY FALLING FASTREARM FIELD FILL
%token FIRSTINSPACE FIRSTINTIME FIXED FIXEDFRAMERATEMODE FLOATVALUEFREQUENCY FRAME FRAMERATE FRAMETIMEOUT
%token FREERUNGENLOCK FREQUENCY FVALHIGHTRUE GAIN HALFBOTTOM HALFLEFT HALFPARTIAL HALFRIGHT HALFTOP HDELAY HENABLE
%token HIGH HORIZONTALDOWNCOUNTFROMWIDTH HORIZONTALXORDOWNCOUNTFROMWIDTH HSYNCBLANKING HSYNCIN IDLE INCREMENT
%token INDEXEDHORIZONTALBAR INTEGER INTERFACE INTERFACEINFO INTERLACED INTERNALCLK INTERNAL_1X INTERNAL_2X INTLIST
%token INVERSE INVERSEBINARY INVERSELOG ISOIN ISOOUT LEFT LIGHTHEAD LIGHTINGDATA LIGHTINGRAMPUPDELAY LINE LINEENDS
%token LINEPIXELS LINEPIXELSREF LINESCAN LIST LOCKDELAY LOCKDETECTTIME LOCKSPEED LOG LOW LUT LUTTRANSFORM LVALHIGHTRUE
%token MANUFACTURER MASTERCLOCK MAX MAXIMAGESIZE MAXSTROBEDURATION MAXSTROBEDUTYCYCLE MICROLINEAR6431 MILLISECONDS MIN
%token MODE MODEL MULTIPLIER NAME NEEDYCHIP NEEDZCHIP NEXT NO NOISEGATE NONCONTLINEENABLES NONE NORMAL NUMCAMERATAPS
%token NUMCAMERATAPSPERXZONE NUMCAMERATAPSPERYZONE NUMCAMERAXZONES NUMCAMERAYZONES NUMCOMPONENTS NUMPHANTOMCOMPONENTS
%token OCTHORIZONTAL1 OCTHORIZONTAL2 OCTHORIZONTAL3 OCTHORIZONTAL4 OCTHORIZONTAL5 OCTHORIZONTAL6 OCTHORIZONTAL7
%token OCTHORIZONTAL8 ODD OFF OFFSET ONBOARD ONBOARDCLOCK OUTPUTCURRENT PARITY PATTERN PG PGOUTPUT PIXELCLOCK
%token PIXELCLOCKSOURCE PLLDATA POSITION PRECISION PROGRESSIVESCAN PULSEMODE QLNK QUADBOTTOMLEFT QUADBOTTOMRIGHT
%token QUADHORIZONTAL1 QUADHORIZONTAL2 QUADHORIZONTAL3 QUADHORIZONTAL4 QUADRATUREENCODER QUADSPLITADJACENT QUADTOPLEFT
%token QUADTOPRIGHT QUADVERTICAL1 QUADVERTICAL2 QUADVERTICAL3 QUADVERTICAL4 QUARTERPARTIAL RAWCLAMP REPEATSOURCE
%token RESPONSE RIGHT RISING RS422 RTS SCALEDENCODER SCALING SCANMODE SCANTYPE SENSORDATA SEQUENTIAL SERIAL
%token SERIALDISABLED SIGNALLEVELS SIMULTANEOUS SLAVEACQMODE SLEEPMODE SOFTWARE SOURCESKIP STANDARD START
%token STARTOFACQUISITION STILLCOLOR STOPBITS STROBED SWAPCOLUMNS SWAPRGB SYNCHRONIZEENABLES SYNCINCHOOSE TAP
%token TERMCHARS TESTIMAGEFRAMEBLANKING TESTIMAGELINEBLANKING TESTIMAGETYPE THRESHOLD TIMEBASE TIMEOUT TIMESLOTS TOP
%token TRIG TRIGGER TRISTATE TTL TTLSYNC TYPE UNITS USEDEFAULTSOURCE VALUE VALUEFREQUENCY VCODIVIDER VCRMODE VENABLE
%token VERTICALDOWNCOUNTFROMHEIGHT VERTICALXORDOWNCOUNTFROMHEIGHT VGAMODE VIDEOMODE VSYNCIN WHITELEVEL
%token XZONEPIXELEXTRACTOR YES YZONEPIXELEXTRACTOR
%token TRIGGERn CCSOURCELINEn INT FLOAT STRING IDENT
%token LPAREN "(" RPAREN ")" LBRACE "{" RBRACE "}" COMMA "," PLUS "+" MINUS "-" TIMES "*" DIVIDE "/"

%start camera_file

%%

/* File structure and header statements */

camera_file
    : file_header file_body
    | file_header file_body error { FAIL("Additional data after closing brace"); }
    ;
file_header
    : CAMERAFILE number_value { CHECK(CTX->SetVersion($2.number)); }
    | error { FAIL("Camera files must start with CameraFile"); }
    ;
file_body: lbrace statement_list rbrace ;
statement_list: statement statement_list | statement ;
statement
    : type_statement | manufacturer_statement | model_statement | creation_date_statement
    | description_statement | interface_info_block | pattern_block | attribute_block | camera_reset_block
    | IDENT { FAIL("\"%s\" is not a valid camera file keyword", LEX->YYText()); }
    ;
type_done: %empty { $$ = ParseValue{}; CTX->SetCameraType($0.integer == 1); } ;
type_statement
    : TYPE lparen camera_type type_done rparen
    | TYPE lparen error
      { FAIL_FOUND("Premature end of file.  Expected \"analog\" or \"digital\"",
                   "Camera type must be analog or digital, not %s"); }
    ;
camera_type: ANALOG { $$.integer = 1; } | DIGITAL { $$.integer = 0; } ;
manufacturer_statement: MANUFACTURER text_value { CHECK(CTX->SetManufacturer(TEXT($2))); } ;
model_statement: MODEL text_value { CHECK(CTX->SetModel(TEXT($2))); } ;
creation_date_statement: CREATIONDATE text_value { CHECK(CTX->SetCreationDate(TEXT($2))); } ;
description_statement: DESCRIPTION text_value { CHECK(CTX->SetDescription(TEXT($2))); } ;

/* Interface settings sections */

interface_info_begin
    : %empty
      {
          $$ = ParseValue{};
          InterfaceType type;
          CHECK(ToInterfaceType(*CTX, TEXT($0), type));
          CHECK(CTX->BeginInterfaceInfo(type));
      }
    ;
interface_info_block
    : INTERFACEINFO text_value interface_info_begin interface_info_body { CHECK(CTX->EndInterfaceInfo()); }
    ;
interface_info_body: lbrace interface_setting_list rbrace ;
interface_setting_list: interface_setting interface_setting_list | interface_setting ;
interface_setting
    : scaling_setting | quadrature_encoder_setting | frame_timeout_setting | acquisition_window_setting
    | lut_setting | lut_transform_setting | binary_threshold_setting | max_image_size_setting | scan_type_setting
    | bit_depth_setting | bits_per_component_setting | num_components_setting | num_phantom_components_setting
    | slave_acq_mode_setting | pixel_clock_source_setting | csync_source_setting | detect_pclk_setting
    | hsync_blanking_setting | onboard_clock_setting | noncont_line_enables_setting | fast_rearm_setting
    | swap_columns_setting | swap_rgb_setting | synchronize_enables_setting | data_fpga_control_setting
    | interlaced_setting | serial_setting | signal_levels_setting | tap_setting | enables_setting
    | analog_params_setting | num_camera_taps_setting | num_camera_x_zones_setting
    | num_camera_taps_per_x_zone_setting | num_camera_y_zones_setting | num_camera_taps_per_y_zone_setting
    | need_y_chip_setting | need_z_chip_setting | disable_io_rdy_setting | test_image_frame_blanking_setting
    | test_image_line_blanking_setting | test_image_type_setting | lval_high_true_setting | fval_high_true_setting
    | dval_high_true_setting | control_lines_source_setting | acquisition_bitstream_setting
    | acquisition_bitstream_compressed_setting | x_zone_pixel_extractor_setting | y_zone_pixel_extractor_setting
    | config_delay_setting | dval_mode_setting | time_slots_setting | sensor_data_setting | lighting_data_setting
    | acquisition_triggers_setting
    | IDENT { FAIL("\"%s\" is not a valid interface info keyword", LEX->YYText()); }
    ;

scaling_setting
    : SCALING int_value
      {
          const uint32_t scale = $2.integer == 0 ? 1 : static_cast<uint32_t>($2.integer);
          SET(kAttrVerticalScaling, scale);
          SET(kAttrHorizontalScaling, scale);
      }
    ;
quadrature_encoder_setting: QUADRATUREENCODER encoder_value ;
frame_timeout_setting: FRAMETIMEOUT int_value { SET(kAttrFrameTimeout, $2.integer); } ;
acquisition_window_setting
    : ACQUISITIONWINDOW int_list_value
      {
          const std::vector<uint32_t>& list = LIST($2);
          if (list.size() != 4)
              FAIL("Too %s elements to describe the acquisition window", list.size() < 4 ? "few" : "many");
          const SettingRect window{static_cast<int32_t>(list[0]), static_cast<int32_t>(list[1]),
                                   static_cast<int32_t>(list[2]), static_cast<int32_t>(list[3])};
          CHECK(CTX->SetBinderValue(kAttrAcqWindowRect, window));
      }
    ;
lut_setting: LUT lut_type_value { SET(kAttrLutMode, $2.integer); } ;
lut_transform_setting: LUTTRANSFORM int_list_value { CHECK(SetLutTransform(*CTX, LIST($2))); } ;
binary_threshold_setting
    : BINARYTHRESHOLD int_list_value
      {
          const std::vector<uint32_t>& list = LIST($2);
          if (list.size() != 1 && list.size() != 2)
              FAIL("The binary threshold should have two elements, not %d", static_cast<int>(list.size()));
          SET(kAttrBinaryThresholdLow, list[0]);
          SET(kAttrBinaryThresholdHigh, list.back());
      }
    ;
max_image_size_setting
    : MAXIMAGESIZE int_list_value
      {
          const std::vector<uint32_t>& list = LIST($2);
          if (list.size() != 2)
              FAIL("The max image size should have two elements, not %d", static_cast<int>(list.size()));
          const SettingRect size{0, 0, static_cast<int32_t>(list[0]), static_cast<int32_t>(list[1])};
          CHECK(CTX->SetBinderValue(kAttrMaxImageRect, size));
      }
    ;
bit_depth_setting: BITDEPTH int_value { SET(kAttrBitDepth, $2.integer); } ;
bits_per_component_setting: BITSPERCOMPONENT int_value { SET(kAttrBitsPerComponent, $2.integer); } ;
num_components_setting: NUMCOMPONENTS int_value { SET(kAttrNumComponents, $2.integer); } ;
num_phantom_components_setting
    : NUMPHANTOMCOMPONENTS int_value { SET(kAttrNumPhantomComponents, $2.integer); }
    ;
slave_acq_mode_setting
    : SLAVEACQMODE slave_acq_mode_value
      {
          /* CSync leaves the source to CSyncSource. */
          if ($2.integer != 0)
              SET(kAttrSyncSource, $2.integer);
      }
    ;
pixel_clock_source_setting: PIXELCLOCKSOURCE pixel_clock_source_value { SET(kAttrPixelClockSource, $2.integer); } ;
csync_source_setting
    : CSYNCSOURCE csync_source_value
      {
          if (!CTX->HasSetting(kAttrSyncSource))
              SET(kAttrSyncSource, $2.integer);
      }
    ;
detect_pclk_setting: DETECTPCLK yes_no_value { SET(kAttrDetectPixelClock, $2.flag); } ;
hsync_blanking_setting: HSYNCBLANKING yes_no_value { SET(kAttrHSyncBlanking, $2.flag); } ;
onboard_clock_setting: ONBOARDCLOCK number_value { SET_DOUBLE(kAttrOnboardClock, $2.number); } ;
noncont_line_enables_setting: NONCONTLINEENABLES yes_no_value { SET(kAttrNonContinuousLineEnables, $2.flag); } ;
fast_rearm_setting: FASTREARM yes_no_value { SET(kAttrFastRearm, $2.flag); } ;
swap_columns_setting: SWAPCOLUMNS yes_no_value { SET(kAttrSwapColumns, $2.flag); } ;
swap_rgb_setting: SWAPRGB yes_no_value { SET(kAttrSwapRgb, $2.flag); } ;
synchronize_enables_setting: SYNCHRONIZEENABLES yes_no_value { SET(kAttrSynchronizeEnables, $2.flag); } ;
data_fpga_control_setting
    : DATAFPGACONTROL int_value { CHECK(SetDataFpgaControl(*CTX, static_cast<uint32_t>($2.integer))); }
    ;
lval_high_true_setting: LVALHIGHTRUE yes_no_value { SET(kAttrLvalHighTrue, $2.flag); } ;
fval_high_true_setting: FVALHIGHTRUE yes_no_value { SET(kAttrFvalHighTrue, $2.flag); } ;
dval_high_true_setting: DVALHIGHTRUE yes_no_value { SET(kAttrDvalHighTrue, $2.flag); } ;
acquisition_bitstream_setting
    : ACQUISITIONBITSTREAM text_value { CHECK(CTX->SetBinderValue(kAttrAcquisitionBitstream, TEXT($2))); }
    ;
acquisition_bitstream_compressed_setting: ACQUISITIONBITSTREAMCOMPRESSED yes_no_value ;
num_camera_taps_setting: NUMCAMERATAPS int_value { SET(kAttrNumCameraTaps, $2.integer); } ;
num_camera_x_zones_setting: NUMCAMERAXZONES int_value { SET(kAttrNumCameraXZones, $2.integer); } ;
num_camera_taps_per_x_zone_setting
    : NUMCAMERATAPSPERXZONE int_value { SET(kAttrNumCameraTapsPerXZone, $2.integer); }
    ;
num_camera_y_zones_setting: NUMCAMERAYZONES int_value { SET(kAttrNumCameraYZones, $2.integer); } ;
num_camera_taps_per_y_zone_setting
    : NUMCAMERATAPSPERYZONE int_value { SET(kAttrNumCameraTapsPerYZone, $2.integer); }
    ;
need_y_chip_setting: NEEDYCHIP yes_no_value { SET(kAttrNeedYChip, $2.flag); } ;
need_z_chip_setting: NEEDZCHIP yes_no_value { SET(kAttrNeedZChip, $2.flag); } ;
disable_io_rdy_setting: DISABLEIORDY yes_no_value { SET(kAttrDisableIoRdy, $2.flag); } ;
test_image_frame_blanking_setting
    : TESTIMAGEFRAMEBLANKING int_value { SET(kAttrTestImageFrameBlanking, $2.integer); }
    ;
test_image_line_blanking_setting
    : TESTIMAGELINEBLANKING int_value { SET(kAttrTestImageLineBlanking, $2.integer); }
    ;
config_delay_setting: CONFIGDELAY int_value { SET(kAttrConfigDelay, $2.integer); } ;
dval_mode_setting: DVALMODE int_value { SET(kAttrDvalMode, $2.integer); } ;
time_slots_setting: TIMESLOTS int_value { SET(kAttrTimeSlots, $2.integer); } ;

lut_type_value: lparen lut_type rparen { $$.integer = $2.integer; } ;
lut_type
    : NORMAL { $$.integer = 0; }
    | INVERSE { $$.integer = 1; }
    | LOG { $$.integer = 2; }
    | INVERSELOG { $$.integer = 3; }
    | BINARY { $$.integer = 4; }
    | INVERSEBINARY { $$.integer = 5; }
    | IDENT { FAIL("\"%s\" is not a valid LUT type", LEX->YYText()); }
    | ")" { FAIL("The LUT type is missing"); }
    | error { FAIL_FOUND("Premature end of file.  Expect a lut type", "Expected a LUT type.  Found \"%s\""); }
    ;
scan_type_setting
    : SCANTYPE lparen scan_type rparen { SET(kAttrScanType, $3.integer); }
    | SCANTYPE lparen error
      { FAIL_FOUND("Premature end of file.  Expected \"Area\" or \"LineScan\"",
                   "Scan type must be Areal or LineScan, not %s"); }
    ;
scan_type: AREA { $$.integer = 0; } | LINESCAN { $$.integer = 1; } ;
slave_acq_mode_value: lparen slave_acq_mode rparen { $$.integer = $2.integer; } ;
slave_acq_mode
    : STANDARD { $$.integer = -1; }
    | CSYNC { $$.integer = 0; }
    | EXTERNAL { $$.integer = -3; }
    | EXT_HV_SYNCH { $$.integer = -4; }
    | EXT_HV_SYNCH_HLCK_ONLY { $$.integer = -5; }
    | IDENT { FAIL("\"%s\" is not a valid slave acquisition mode", LEX->YYText()); }
    | ")" { FAIL("The slave acquisition mode is missing"); }
    | error
      { FAIL_FOUND("Premature end of file.  Expect a slave acquisition mode",
                   "Expected a slave acquisition mode.  Found \"%s\""); }
    ;
pixel_clock_source_value: lparen pixel_clock_source rparen { $$.integer = $2.integer; } ;
pixel_clock_source
    : ONBOARD { $$.integer = 0; }
    | EXTERNAL { $$.integer = 1; }
    | INTERNAL_1X { $$.integer = 2; }
    | INTERNAL_2X { $$.integer = 3; }
    | IDENT { FAIL("\"%s\" is not a valid pixel clock source", LEX->YYText()); }
    | ")" { FAIL("The pixel clock source is missing"); }
    | error
      { FAIL_FOUND("Premature end of file.  Expect a pixel clock source",
                   "Expected a pixel clock source.  Found \"%s\""); }
    ;
csync_source_value: lparen csync_source rparen { $$.integer = $2.integer; } ;
csync_source
    : CHANNEL0 { $$.integer = 0; }
    | CHANNEL1 { $$.integer = 1; }
    | CHANNEL2 { $$.integer = 2; }
    | CHANNEL3 { $$.integer = 3; }
    | EXTERNAL { $$.integer = -2; }
    | IDENT { FAIL("\"%s\" is not a valid CSYNC source", LEX->YYText()); }
    | ")" { FAIL("The CSYNC source is missing"); }
    | error { FAIL_FOUND("Premature end of file.  Expect a CSYNC source", "Expected a CSYNC source.  Found \"%s\""); }
    ;

interlaced_setting
    : INTERLACED lparen NO rparen { SET(kAttrInterlaced, 0); }
    | INTERLACED lparen YES rparen interlace_block { SET(kAttrInterlaced, 1); }
    | INTERLACED lparen
      { FAIL_FOUND("Premature end of file.  Expected yes or no", "Expected yes or no, found \"%s\""); }
    ;
interlace_block
    : lbrace interlace_item_list rbrace
    | lbrace error
      {
          if (LEX->AtEndOfInput())
              FAIL("Premature end of file.  Expected an interface command");
          FAIL("Expected an interface command");
      }
    ;
interlace_item_list: interlace_item_list interlace_item | interlace_item ;
interlace_item
    : interlace_current | interlace_mode | first_in_space | first_in_time | sequential_order | simultaneous_taps
    | IDENT { FAIL("\"%s\" is not a valid interlaced command keyword", LEX->YYText()); }
    ;
interlace_current: CURRENT current_text_value { SET(kAttrInterlacedCurrent, $2.flag); } ;
interlace_mode: MODE interlace_mode_value { SET(kAttrFrameMode, $2.integer); } ;
interlace_mode_value: lparen interlace_mode_kind rparen { $$.integer = $2.integer; } ;
interlace_mode_kind: FRAME { $$.integer = 1; } | FIELD { $$.integer = 0; } ;
first_in_space: FIRSTINSPACE first_in_space_value { SET(kAttrFirstFieldOdd, $2.integer); } ;
first_in_space_value: lparen field_parity rparen { $$.integer = $2.integer; } ;
field_parity: EVEN { $$.integer = kEven; } | ODD { $$.integer = kOdd; } ;
sequential_order
    : SEQUENTIAL field_order_value
      {
          SET(kAttrFirstFieldOdd, $2.integer == kEven ? 0 : 1);
          SET(kAttrAcquireField, $2.integer);
      }
    ;
first_in_time: FIRSTINTIME field_order_value { SET(kAttrAcquireField, $2.integer); } ;
field_order_value: lparen field_order rparen { $$.integer = $2.integer; } ;
field_order: EVEN { $$.integer = kEven; } | ODD { $$.integer = kOdd; } | NEXT { $$.integer = kNext; } ;
simultaneous_taps: SIMULTANEOUS int_list_value { CHECK(SetSimultaneousTaps(*CTX, LIST($2))); } ;

control_lines_source_setting: CONTROLLINESSOURCE control_lines_block ;
control_lines_block: lbrace control_line_list rbrace ;
control_line_list: control_line_item control_line_list | control_line_item ;
control_line_item: use_default_source | control_line_source ;
use_default_source: USEDEFAULTSOURCE yes_no_value { SET(kAttrUseDefaultControlLineSource, $2.flag); } ;
control_line_source
    : CCSOURCELINEn control_line_source_value
      {
          SET(kAttrCcSourceLine0Type + static_cast<uint32_t>($1.integer), $2.first);
          SET(kAttrCcSourceLine0Number + static_cast<uint32_t>($1.integer), $2.second);
      }
    ;
control_line_source_value
    : lparen trigger_type comma int rparen
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = static_cast<uint32_t>($4.integer);
      }
    | lparen trigger_type "," ")" { FAIL("Missing the number after the comma"); }
    | lparen trigger_type ")" { FAIL("Missing the number"); }
    ;

serial_setting: SERIAL serial_block ;
serial_block: lbrace serial_item_list rbrace ;
serial_item_list: serial_item serial_item_list | serial_item ;
serial_item
    : baud_setting | serial_disabled_setting | data_bits_setting | parity_setting | dtr_setting | rts_setting
    | stop_bits_setting | term_chars_setting
    ;
baud_setting: BAUD int_value { CHECK(SetBaudRate(*CTX, $2.integer)); } ;
serial_disabled_setting: SERIALDISABLED yes_no_value { SET(kAttrSerialDisabled, $2.flag); } ;
data_bits_setting
    : DATABITS int_value
      {
          if ($2.integer < 5 || $2.integer > 8)
              FAIL("Invalid data bits for serial communication.");
          SET(kAttrSerialDataBits, $2.integer - 5);
      }
    ;
parity_setting: PARITY parity_value ;
parity_value: lparen parity_letter rparen ;
parity_letter
    : IDENT
      {
          const std::string name = LEX->YYText();
          const char letter = name.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : 0;
          if (letter != 'N' && letter != 'E' && letter != 'O')
              FAIL("Parity must be 'N', 'E', or 'O', not %s", name.c_str());
          SET(kAttrSerialParity, letter == 'N' ? 0 : letter == 'E' ? 3 : 1);
      }
    ;
dtr_setting: DTR polarity_value { SET(kAttrSerialDtr, $2.integer); } ;
rts_setting: RTS polarity_value { SET(kAttrSerialRts, $2.integer); } ;
stop_bits_setting: STOPBITS int_value { SET(kAttrSerialStopBits, $2.integer - 1); } ;
term_chars_setting: TERMCHARS text_value { CHECK(CTX->SetBinderValue(kAttrSerialTermChars, TEXT($2))); } ;

signal_levels_setting: SIGNALLEVELS signal_levels_block ;
signal_levels_block: lbrace signal_level_list rbrace ;
signal_level_list: signal_level signal_level_list | signal_level ;
signal_level
    : master_clock_level | pixel_clock_level | data_lines_level | enable_a_level | enable_b_level | enable_c_level
    | enable_d_level | sync_in_level | csync_out_level | trigger_line_level | pg_output_level
    ;
master_clock_level: MASTERCLOCK signal_kind_value { SET(kAttrMasterClockLevel, $2.integer); } ;
pixel_clock_level
    : PIXELCLOCK signal_with_polarity
      {
          SET(kAttrPixelClockLevel, $2.first);
          SET(kAttrPixelClockPolarity, $2.second);
      }
    ;
data_lines_level: DATALINES signal_kind_value { SET(kAttrDataLinesLevel, $2.integer); } ;
enable_a_level
    : ENABLEA signal_with_polarity
      {
          SET(kAttrEnableABLevel, $2.first);
          SET(kAttrEnableAPolarity, $2.second);
      }
    ;
enable_b_level: ENABLEB signal_with_polarity { SET(kAttrEnableBPolarity, $2.second); } ;
enable_c_level
    : ENABLEC signal_with_polarity
      {
          SET(kAttrEnableCDLevel, $2.first);
          SET(kAttrEnableCPolarity, $2.second);
      }
    ;
enable_d_level: ENABLED signal_with_polarity { SET(kAttrEnableDPolarity, $2.second); } ;
sync_in_level
    : CSYNCIN signal_with_polarity
      {
          SET(kAttrSyncInLevel, $2.first);
          SET(kAttrEnableCPolarity, $2.second);
      }
    | HSYNCIN signal_with_polarity { SET(kAttrEnableBPolarity, $2.second); }
    | VSYNCIN signal_with_polarity { SET(kAttrEnableAPolarity, $2.second); }
    ;
csync_out_level
    : CSYNCOUT signal_with_drive
      {
          SET(kAttrCSyncOutLevel, $2.first);
          SET(kAttrCSyncOutTriState, $2.second == kDriveTristate ? 0 : 1);
      }
    ;
trigger_line_level
    : TRIGGERn signal_kind_value { SET(kAttrTrigger0Level + static_cast<uint32_t>($1.integer), $2.integer); }
    ;
pg_output_level: PGOUTPUT pg_output_value { SET(kAttrPgOutputLevel, $2.first); } ;
signal_with_polarity
    : lparen signal_kind comma polarity rparen
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = static_cast<uint32_t>($4.integer);
      }
    | lparen signal_kind "," ")" { FAIL("Missing polarity after the comma"); }
    | lparen signal_kind ")" { FAIL("Missing the polarity"); }
    ;
signal_with_drive
    : lparen signal_kind comma drive_level rparen
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = static_cast<uint32_t>($4.integer);
      }
    | lparen signal_kind "," ")" { FAIL("Missing polarity after the comma"); }
    | lparen signal_kind ")" { FAIL("Missing the polarity"); }
    ;
pg_output_value
    : lparen signal_kind "," polarity rparen
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = static_cast<uint32_t>($4.integer);
      }
    | lparen signal_kind rparen
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = kLow;
      }
    ;
signal_kind_value: lparen signal_kind rparen { $$.integer = $2.integer; } ;
signal_kind
    : TTL { $$.integer = kTtl; }
    | RS422 { $$.integer = kRs422; }
    | error { FAIL_FOUND("Premature end of file.  Expected TTL or RS422", "Expected TTL or RS422, found \"%s\""); }
    ;
polarity_value: lparen polarity rparen { $$.integer = $2.integer; } ;
polarity
    : HIGH { $$.integer = kHigh; }
    | LOW { $$.integer = kLow; }
    | error { FAIL_FOUND("Premature end of file.  Expected High or Low", "Expected High or Low, found \"%s\""); }
    ;
drive_level
    : HIGH { $$.integer = kDriveHigh; }
    | LOW { $$.integer = kDriveLow; }
    | TRISTATE { $$.integer = kDriveTristate; }
    ;

tap_setting
    : TAP int_value lbrace tap_body rbrace
      { CHECK(AddTapStatement(*CTX, $2.integer, static_cast<int32_t>($4.first), static_cast<int32_t>($4.second))); }
    ;
tap_body
    : tap_position tap_start
      {
          $$.first = static_cast<uint32_t>($1.integer);
          $$.second = static_cast<uint32_t>($2.integer);
      }
    | tap_position "}" { FAIL("Missing tap start information"); }
    | tap_position POSITION { FAIL("Tap position may be set only once"); }
    | tap_position error { FAIL_FOUND("Premature end of file.  Expected Start", "Expected Start.  Found \"%s\""); }
    | tap_start tap_position
      {
          $$.first = static_cast<uint32_t>($2.integer);
          $$.second = static_cast<uint32_t>($1.integer);
      }
    | tap_start "}" { FAIL("Missing tap position information"); }
    | tap_start START { FAIL("Tap start may be set only once"); }
    | tap_start error
      { FAIL_FOUND("Premature end of file.  Expected Position", "Expected Position.  Found \"%s\""); }
    ;
tap_position: POSITION lparen tap_position_kind rparen { $$.integer = $3.integer; } ;
tap_position_kind
    : NORMAL { $$.integer = kTapNormal; }
    | ADJACENT { $$.integer = kTapAdjacent; }
    | HALFTOP { $$.integer = 3; }
    | HALFBOTTOM { $$.integer = 4; }
    | HALFLEFT { $$.integer = 5; }
    | HALFRIGHT { $$.integer = 6; }
    | QUADTOPLEFT { $$.integer = 7; }
    | QUADTOPRIGHT { $$.integer = 8; }
    | QUADBOTTOMLEFT { $$.integer = 9; }
    | QUADBOTTOMRIGHT { $$.integer = 10; }
    | QUADHORIZONTAL1 { $$.integer = 11; }
    | QUADHORIZONTAL2 { $$.integer = 12; }
    | QUADHORIZONTAL3 { $$.integer = 13; }
    | QUADHORIZONTAL4 { $$.integer = 14; }
    | OCTHORIZONTAL1 { $$.integer = 19; }
    | OCTHORIZONTAL2 { $$.integer = 20; }
    | OCTHORIZONTAL3 { $$.integer = 21; }
    | OCTHORIZONTAL4 { $$.integer = 22; }
    | OCTHORIZONTAL5 { $$.integer = 23; }
    | OCTHORIZONTAL6 { $$.integer = 24; }
    | OCTHORIZONTAL7 { $$.integer = 25; }
    | OCTHORIZONTAL8 { $$.integer = 26; }
    | QUADVERTICAL1 { $$.integer = 15; }
    | QUADVERTICAL2 { $$.integer = 16; }
    | QUADVERTICAL3 { $$.integer = 17; }
    | QUADVERTICAL4 { $$.integer = 18; }
    | QUADSPLITADJACENT { $$.integer = kTapQuadSplitAdjacent; }
    | IDENT { FAIL("\"%s\" is not a valid tap position", LEX->YYText()); }
    | error
      { FAIL_FOUND("Premature end of file.  Expected a tap position", "Expected a tap position, found \"%s\""); }
    ;
tap_start
    : START lparen tap_horizontal_side comma tap_vertical_side rparen { $$.integer = $3.integer * 2 + $5.integer; }
    | START lparen tap_horizontal_side ")" { FAIL("Missing top/bottom information for the tap start"); }
    ;
tap_horizontal_side
    : LEFT { $$.integer = kLeft; }
    | RIGHT { $$.integer = kRight; }
    | error
      { FAIL_FOUND("Premature end of file.  Expected Left or Right", "Expected Left or Right, found \"%s\""); }
    ;
tap_vertical_side
    : TOP { $$.integer = kTop; }
    | BOTTOM { $$.integer = kBottom; }
    | error
      { FAIL_FOUND("Premature end of file.  Expected Top or Bottom", "Expected Top or Bottom, found \"%s\""); }
    ;

enables_setting: ENABLES lbrace enables_item_list rbrace ;
enables_item_list: enables_item enables_item_list | enables_item ;
enables_item
    : MODE int_value { SET(kAttrEnablesMode, $2.integer); }
    | HENABLE int_value { SET(kAttrEnablesHorizontal, $2.integer); }
    | VENABLE int_value { SET(kAttrEnablesVertical, $2.integer); }
    ;

acquisition_triggers_setting: ACQUISITIONTRIGGERS lbrace acquisition_trigger_list rbrace ;
acquisition_trigger_list: acquisition_trigger_item acquisition_trigger_list | acquisition_trigger_item ;
acquisition_trigger_item
    : TRIGGER acquisition_trigger_value
    | IDENT { FAIL("\"%s\" is not a valid AcquisitionTriggers parameter", LEX->YYText()); }
    ;
acquisition_trigger_value
    : lparen trigger_source comma polarity comma trigger_action comma number comma trigger_delay_unit rparen
      {
          CHECK(AddTrigger(*CTX, static_cast<int32_t>($2.first), static_cast<int32_t>($2.second), $4.integer,
                           $6.integer, $8.number, $10.integer));
      }
    | IDENT
      {
          FAIL("Acquisition trigger data formatted improperly.  Found \"%s\".  Expected the form (TrigType, "
               "TrigNumber, Polarity, TrigAction, TrigDelay, TrigDelayUnits)",
               LEX->YYText());
      }
    ;
trigger_source
    : trigger_type comma int
      {
          /* The number is unsigned and written unsigned: its 32-bit pattern. */
          $$.first = static_cast<uint32_t>($1.integer);
          $$.second = $3.first;
      }
    | IDENT
      {
          FAIL("Acquisition trigger data formatted improperly.  Found \"%s\".  Expected a trigger type and number or "
               "internal trigger type and internal signal name",
               LEX->YYText());
      }
    ;
trigger_type
    : NONE { $$.integer = -1; }
    | EXTERNAL { $$.integer = 0; }
    | QLNK { $$.integer = 1; }
    | ISOIN { $$.integer = 2; }
    | ISOOUT { $$.integer = 3; }
    | SOFTWARE { $$.integer = 6; }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a trigger type None, External, QLNK, IsoIn, IsoOut, or Software",
                     "Expected a trigger type, found \"%s\"");
      }
    ;
trigger_action
    : BUFFER { $$.integer = 3; }
    | BUFFERLIST { $$.integer = 2; }
    | STARTOFACQUISITION { $$.integer = 1; }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a trigger action Buffer, BufferList, or StartOfAcquisition",
                     "Expected a trigger action, found \"%s\"");
      }
    ;
trigger_delay_unit
    : MILLISECONDS { $$.integer = 5; }
    | SCALEDENCODER { $$.integer = 4; }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a trigger delay unit (Milliseconds or EncoderCounts).",
                     "Expected a trigger delay unit, found \"%s\"");
      }
    ;

sensor_data_setting: SENSORDATA lbrace sensor_item_list rbrace ;
sensor_item_list: sensor_item sensor_item_list | sensor_item ;
sensor_item
    : SCANMODE scan_mode_value { SET(kAttrScanMode, $2.integer); }
    | BINNINGMODE binning_mode_value { SET(kAttrBinningMode, $2.integer); }
    | EXPOSURETIME number_value { SET_DOUBLE(kAttrExposure, $2.number); }
    /* Unsigned and written unsigned, as the precision of a display. */
    | GAIN int_value { SET(kAttrGain, $2.first); }
    | FRAMERATE number_value { SET_DOUBLE(kAttrFrameRate, $2.number); }
    | FIXEDFRAMERATEMODE yes_no_value { SET(kAttrFixedFrameRateMode, $2.flag); }
    | IDENT { FAIL("\"%s\" is not a valid SensorData parameter", LEX->YYText()); }
    ;
scan_mode_value: lparen scan_mode rparen { $$.integer = $2.integer; } ;
scan_mode
    : OFF { $$.integer = 0; }
    | HALFPARTIAL { $$.integer = 1; }
    | QUARTERPARTIAL { $$.integer = 2; }
    | IDENT { FAIL("\"%s\" is not a valid sensor scan mode", LEX->YYText()); }
    | ")" { FAIL("The sensor scan mode is missing"); }
    | error
      { FAIL_FOUND("Premature end of file.  Expect a sensor scan mode", "Expected a sensor scan mode.  Found \"%s\""); }
    ;
binning_mode_value: lparen binning_mode rparen { $$.integer = $2.integer; } ;
binning_mode
    : OFF { $$.integer = 0; }
    | KW_1X2 { $$.integer = 1; }
    | IDENT { FAIL("\"%s\" is not a valid sensor binning mode", LEX->YYText()); }
    | ")" { FAIL("The sensor binning mode is missing"); }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expect a sensor binning mode",
                     "Expected a sensor binning mode.  Found \"%s\"");
      }
    ;

lighting_data_setting: LIGHTINGDATA lbrace lighting_item_list rbrace ;
lighting_item_list: lighting_item lighting_item_list | lighting_item ;
lighting_item
    : MODE lighting_mode_value { SET(kAttrLightingMode, $2.integer); }
    | CURRENTLIMITCONTINUOUS number_value { SET_DOUBLE(kAttrLightingCurrentLimitContinuous, $2.number); }
    | CURRENTLIMITSTROBED number_value { SET_DOUBLE(kAttrLightingCurrentLimitStrobed, $2.number); }
    | OUTPUTCURRENT number_value { SET_DOUBLE(kAttrLightingUserSetCurrent, $2.number); }
    | DESIREDOUTPUTCURRENT number_value { SET_DOUBLE(kAttrLightingDesiredCurrent, $2.number); }
    | EXTERNALLIGHTINGTTL external_lighting_value { SET(kAttrLightingExternalOutput0, $2.integer); }
    | EXTERNALLIGHTING24V external_lighting_value { SET(kAttrLightingExternalOutput1, $2.integer); }
    | LIGHTINGRAMPUPDELAY number_value { SET_DOUBLE(kAttrLightingRampUpDelay, $2.number); }
    | LIGHTHEAD text_value { CHECK(CTX->SetBinderValue(kAttrLightingHead, TEXT($2))); }
    | MAXSTROBEDUTYCYCLE number_value { SET_DOUBLE(kAttrLightingMaxStrobeDutyCycle, $2.number); }
    | MAXSTROBEDURATION number_value { SET_DOUBLE(kAttrLightingMaxStrobeDuration, $2.number); }
    | IDENT { FAIL("\"%s\" is not a valid LightingData parameter", LEX->YYText()); }
    ;
lighting_mode_value: lparen lighting_mode rparen { $$.integer = $2.integer; } ;
lighting_mode
    : OFF { $$.integer = 0; }
    | CONTINUOUS { $$.integer = 1; }
    | STROBED { $$.integer = 2; }
    | IDENT { FAIL("\"%s\" is not a valid lighting mode", LEX->YYText()); }
    | ")" { FAIL("The lighting mode is missing"); }
    | error { FAIL_FOUND("Premature end of file.  Expect a lighting mode", "Expected a lighting mode.  Found \"%s\""); }
    ;
external_lighting_value: lparen external_lighting_edge rparen { $$.integer = $2.integer; } ;
external_lighting_edge
    : OFF { $$.integer = 0; }
    | RISING { $$.integer = 1; }
    | FALLING { $$.integer = 2; }
    | IDENT { FAIL("\"%s\" is not a valid trigger mode", LEX->YYText()); }
    | ")" { FAIL("The external trigger mode is missing"); }
    | error { FAIL_FOUND("Premature end of file.  Expect a trigger mode", "Expected a trigger mode.  Found \"%s\""); }
    ;

analog_params_setting: ANALOGPARAMS lbrace analog_group_list rbrace ;
analog_group_list: analog_group analog_group_list | analog_group ;
analog_group: board_data_group | decoder_chip_group | pll_data_group | still_color_group ;
board_data_group: BOARDDATA lbrace board_data_list "}" ;
board_data_list: board_data_item board_data_list | board_data_item ;
board_data_item
    : CAMERATYPE int_value { SET(kAttrCameraType, $2.integer); }
    | ACQWINXOFFREF int_value { SET(kAttrAcqWindowLeftRef, $2.integer); }
    | ACQWINYOFFREF int_value { SET(kAttrAcqWindowTopRef, $2.integer); }
    | ACQWINWIDTHREF int_value { SET(kAttrAcqWindowWidthRef, $2.integer); }
    | ACQWINHEIGHTREF int_value { SET(kAttrAcqWindowHeightRef, $2.integer); }
    | CLAMPSTART int_value { SET(kAttrClampStart, $2.integer); }
    | CLAMPSTOP int_value { SET(kAttrClampStop, $2.integer); }
    | CLAMPSTARTREF int_value
    | CLAMPSTOPREF int_value
    | ANALOGBANDWIDTH int_value { SET(kAttrAnalogBandwidth, $2.integer != 0); }
    | PROGRESSIVESCAN int_value { SET(kAttrProgressiveScan, $2.integer); }
    | CONTINUOUSPG int_value { SET(kAttrContinuousPg, $2.integer); }
    | SYNCINCHOOSE int_value
    | DSPFILTER int_value { SET(kAttrDspFilter, $2.integer); }
    | DELAYHSYNC int_value { SET(kAttrDelayHSync, $2.integer != 0); }
    | DELAYVSYNC int_value { SET(kAttrDelayVSync, $2.integer != 0); }
    | WHITELEVEL number_value { SET_DOUBLE(kAttrWhiteLevel, $2.number); }
    | BLACKLEVEL number_value { SET_DOUBLE(kAttrBlackLevel, $2.number); }
    | INTERNALCLK number_value { SET_DOUBLE(kAttrInternalClockFrequency, $2.number); }
    | LOCKDELAY number_value { SET_DOUBLE(kAttrLockDelay, $2.number); }
    ;
decoder_chip_group: MICROLINEAR6431 lbrace decoder_chip_list "}" ;
decoder_chip_list: decoder_chip_item decoder_chip_list | decoder_chip_item ;
decoder_chip_item
    : CSYNCPOLARITY int_value { SET(kAttrCSyncPolarity, $2.integer); }
    | BLANKPOLARITY int_value { SET(kAttrBlankPolarity, $2.integer); }
    | CLAMPPOLARITY int_value { SET(kAttrClampPolarity, $2.integer); }
    | CLOCKSELECT int_value { SET(kAttrClockSelect, $2.integer); }
    | LINEPIXELS int_value { SET(kAttrLinePixels, $2.integer); }
    | LINEPIXELSREF int_value { SET(kAttrLinePixelsRef, $2.integer); }
    | BURSTVAL int_value { SET(kAttrBurstValue, $2.integer); }
    | CSYNCRAW int_value { SET(kAttrCSyncRaw, $2.integer); }
    | RAWCLAMP int_value { SET(kAttrRawClamp, $2.integer); }
    | TTLSYNC int_value { SET(kAttrTtlSync, $2.integer); }
    | HDELAY int_value { SET(kAttrHDelay, $2.integer); }
    | NOISEGATE int_value { SET(kAttrNoiseGate, $2.integer); }
    | VCRMODE int_value { SET(kAttrVcrMode, $2.integer); }
    | SLEEPMODE int_value { SET(kAttrSleepMode, $2.integer); }
    | THRESHOLD int_value { SET(kAttrLockSpeed, $2.integer); }
    | VGAMODE int_value { SET(kAttrVgaMode, $2.integer); }
    | CLOCKDIV4 int_value { SET(kAttrClockDiv4, $2.integer); }
    | VIDEOMODE int_value { SET(kAttrVideoMode, $2.integer); }
    | CONFIGPIN3 int_value { SET(kAttrConfigPin3, $2.integer); }
    | BLANKWIDTH int_value { SET(kAttrBlankWidth, $2.integer); }
    | FREERUNGENLOCK int_value { SET(kAttrFreeRunGenLock, $2.integer); }
    | IDENT { FAIL("\"%s\" is not a valid Microlinear parameter", LEX->YYText()); }
    ;
pll_data_group: PLLDATA lbrace pll_data_list "}" ;
pll_data_list: pll_data_item pll_data_list | pll_data_item ;
pll_data_item
    : COAST yes_no_value { SET(kAttrPllCoast, $2.flag); }
    | LOCKSPEED int_value { SET(kAttrLockSpeed, $2.integer); }
    | VCODIVIDER int_value
      {
          const int32_t divider = $2.integer;
          if (divider != 2 && divider != 4 && divider != 8 && divider != 16)
              FAIL("Invalid VCO divide value for the PLL data.");
          SET(kAttrVcoDivider, divider == 2 ? 0 : divider == 4 ? 1 : divider == 8 ? 2 : 3);
      }
    | LINEPIXELS int_value { SET(kAttrLinePixels, $2.integer); }
    | LINEPIXELSREF int_value { SET(kAttrLinePixelsRef, $2.integer); }
    | DPAOFFSET int_value { SET(kAttrDpaOffset, $2.integer); }
    | LOCKDETECTTIME int_value { SET(kAttrLockDetectTime, $2.integer); }
    | IDENT { FAIL("\"%s\" is not a valid PLL parameter", LEX->YYText()); }
    ;
still_color_group: STILLCOLOR still_color_body ;
still_color_body
    : lbrace "}"
    | lbrace error
      {
          /* The block's contents are not used: skip to its matching brace and go on. */
          int token = yychar == TOK_YYEMPTY ? LEX->yylex(CTX, &yylval) : yychar;
          for (int depth = 1;;) {
              if (token == TOK_YYEOF)
                  FAIL("Missing one or more '}' at the end of the file");
              if (token == TOK_LBRACE)
                  ++depth;
              else if (token == TOK_RBRACE && --depth == 0)
                  break;
              token = LEX->yylex(CTX, &yylval);
          }
          yyclearin;
          yyerrok;
      }
    ;

test_image_type_setting: TESTIMAGETYPE lparen test_image_type rparen { SET(kAttrTestImageType, $3.integer); } ;
test_image_type
    : HORIZONTALDOWNCOUNTFROMWIDTH { $$.integer = 1; }
    | HORIZONTALXORDOWNCOUNTFROMWIDTH { $$.integer = 2; }
    | VERTICALDOWNCOUNTFROMHEIGHT { $$.integer = 3; }
    | VERTICALXORDOWNCOUNTFROMHEIGHT { $$.integer = 4; }
    | INDEXEDHORIZONTALBAR { $$.integer = 5; }
    | KW_2DRAMP { $$.integer = 6; }
    | NONE { $$.integer = 0; }
    | IDENT { FAIL("\"%s\" is not a valid test image type", LEX->YYText()); }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a test image type", "Expected a test image type, found \"%s\"");
      }
    ;
x_zone_pixel_extractor_setting
    : XZONEPIXELEXTRACTOR lparen x_zone_extractor rparen { SET(kAttrXZonePixelExtractor, $3.integer); }
    ;
y_zone_pixel_extractor_setting
    : YZONEPIXELEXTRACTOR lparen y_zone_extractor rparen { SET(kAttrYZonePixelExtractor, $3.integer); }
    ;
x_zone_extractor
    : LEFT { $$.integer = 0; }
    | LINEENDS { $$.integer = 1; }
    | RIGHT { $$.integer = 4; }
    | IDENT { FAIL("\"%s\" is not a valid X zone pixel extractor", LEX->YYText()); }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a X zone pixel extractor",
                     "Expected a X zone pixel extractor, found \"%s\"");
      }
    ;
y_zone_extractor
    : TOP { $$.integer = 0; }
    | COLUMNENDS { $$.integer = 1; }
    | IDENT { FAIL("\"%s\" is not a valid Y zone pixel extractor", LEX->YYText()); }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a Y zone pixel extractor",
                     "Expected a Y zone pixel extractor, found \"%s\"");
      }
    ;

/* Pattern, reset actions and camera actions */

pattern_block
    : PATTERN lbrace pg_action rbrace
    | PATTERN lbrace pg_action clock_action rbrace
    | PATTERN lbrace clock_action pg_action rbrace
    ;
camera_reset_block
    : CAMERARESET lbrace camera_reset_action_list rbrace
    | CAMERARESET lbrace "}"
    ;
camera_reset_action_list: camera_action camera_reset_action_list | camera_action ;
camera_action: pg_action | clock_action | serial_action | interface_action ;
pg_action_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginPGAction()); } ;
pg_action_end: %empty { $$ = ParseValue{}; CTX->PopItem(); } ;
pg_action
    : ACTION lparen PG rparen lbrace pg_action_begin pg_item_list pg_action_end rbrace
    | ACTION lparen PG rparen lbrace "}"
    | ACTION lparen PG rparen "{" error
      {
          FAIL_FOUND("Premature end of file.  '}' expected",
                     "Expected '}' or a pattern generation command.  Found \"%s\"");
      }
    ;
clock_action_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginClockAction()); } ;
clock_action_end: %empty { $$ = ParseValue{}; CTX->PopItem(); } ;
clock_action
    : ACTION lparen CLOCK rparen lbrace clock_action_begin clock_item clock_action_end rbrace
    | ACTION lparen CLOCK rparen "{" error
      { FAIL_FOUND("Premature end of file.  '}' expected", "Expected '}' or a clock command.  Found \"%s\""); }
    ;
serial_action_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginSerialAction()); } ;
serial_action_end: %empty { $$ = ParseValue{}; CTX->PopItem(); } ;
serial_action
    : ACTION lparen SERIAL rparen lbrace serial_action_begin serial_command_list serial_action_end rbrace
    | ACTION lparen SERIAL rparen "{" error
      { FAIL_FOUND("Premature end of file.  '}' expected", "Expected '}' or a serial command.  Found \"%s\""); }
    ;
interface_action_begin
    : %empty
      {
          $$ = ParseValue{};
          CHECK(CTX->BeginInterfaceAction());
          const std::string& word = TEXT($-1);
          if (!util::EqualsIgnoringCase(word, "digital")) {
              InterfaceType type;
              CHECK(ToInterfaceType(*CTX, word, type));
              CHECK(CTX->SetInterfaceType(type));
          }
      }
    ;
interface_action
    : ACTION lparen INTERFACE comma interface_word rparen interface_action_begin interface_action_body
      { CTX->PopItem(); }
    ;
interface_action_body: lbrace "}" | lbrace interface_setting_list rbrace ;
word_mode_begin: %empty { $$ = ParseValue{}; LEX->BeginWord(); } ;
interface_word: word_mode_begin STRING { $$.text = $2.text; } ;
pg_item_list: pg_item pg_item_list | pg_item ;
pg_item
    : time_base_item | pg_clock_item | source_skip_item | pulse_mode_item | repeat_source_item | pg_line
    | capture_follows_pg_item
    | IDENT { FAIL("\"%s\" is not a valid pattern-generation command", LEX->YYText()); }
    ;
time_base_item: TIMEBASE int_value ;
pg_clock_item
    : CLOCK int_value
      {
          if (!CTX->SetPGClock(static_cast<uint32_t>($2.integer)))
              FAIL("Bad clock source (0x%X).", static_cast<unsigned>($2.integer));
      }
    ;
source_skip_item: SOURCESKIP int_value ;
pulse_mode_item: PULSEMODE int_value { CHECK(CTX->SetPGPulseMode(static_cast<uint32_t>($2.integer))); } ;
repeat_source_item
    : REPEATSOURCE lparen FIXED comma int rparen
      {
          CHECK(CTX->SetPGRepeatSourceValue(static_cast<uint32_t>($5.integer)));
          CHECK(CTX->SetPGRepeatSourceKind(1));
          CHECK(CTX->SetPGRepeatSourceLine(0));
      }
    | REPEATSOURCE lparen FILL comma int rparen
    | REPEATSOURCE lparen TRIG int comma drive_level rparen
    | REPEATSOURCE lparen QLNK int comma drive_level rparen
    | REPEATSOURCE lparen IDENT { FAIL("\"%s\" is not a valid repeat source type", LEX->YYText()); }
    | REPEATSOURCE lparen error
      {
          FAIL_FOUND("Premature end of file.  Expected repeat source type",
                     "Expected a repeat source type, found \"%s\"");
      }
    ;
capture_follows_pg_item: CAPTUREFOLLOWSPG yes_no_value { CHECK(CTX->SetPGCaptureFollowsPG($2.flag)); } ;
pg_line_begin: %empty { $$ = ParseValue{}; CHECK(CTX->SetCurrentPGLine(static_cast<uint32_t>($-1.integer))); } ;
pg_line_open: %empty { $$ = ParseValue{}; CHECK(CTX->SetCurrentPGLine(static_cast<uint32_t>($-1.integer))); } ;
pg_line
    : LINE int_value lbrace pg_line_begin "}"
    | LINE int_value lbrace pg_line_open pg_line_body "}"
    ;
pg_line_body
    : pg_level_list
    | pg_level_list pg_expressions
    | pg_expressions pg_level_list
    | pg_expressions
    ;
pg_level_list: pg_level_list pg_level | pg_level ;
pg_level: idle_level | start_level ;
idle_level: IDLE lparen drive_level rparen { CHECK(CTX->SetPGIdleState(static_cast<uint32_t>($3.integer))); } ;
start_level: START lparen drive_level rparen { CHECK(CTX->SetPGInitialState(static_cast<uint32_t>($3.integer))); } ;
expression_mode_begin: %empty { $$ = ParseValue{}; LEX->BeginExpression(yychar); } ;
pg_expressions: expression_mode_begin expression_list { LEX->BeginInitial(); } ;
expression_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginPGExpression()); } ;
expression_list
    : expression_begin expression comma expression_list
    | expression_begin expression
    ;
expression: expression expression_term | expression_term ;
expression_term
    : "+" text_value { CHECK(CTX->AddStringExpression(0, TEXT($2))); }
    | "+" INT { CHECK(CTX->AddNumericExpression(0, $2.first)); }
    | "+" FLOAT { CHECK(CTX->AddNumericExpression(0, $2.number)); }
    | "-" text_value { CHECK(CTX->AddStringExpression(1, TEXT($2))); }
    | "-" INT { CHECK(CTX->AddNumericExpression(1, $2.first)); }
    | "-" FLOAT { CHECK(CTX->AddNumericExpression(1, $2.number)); }
    | "*" text_value { CHECK(CTX->AddStringExpression(2, TEXT($2))); }
    | "*" INT { CHECK(CTX->AddNumericExpression(2, $2.first)); }
    | "*" FLOAT { CHECK(CTX->AddNumericExpression(2, $2.number)); }
    | "/" text_value { CHECK(CTX->AddStringExpression(3, TEXT($2))); }
    | "/" INT { CHECK(CTX->AddNumericExpression(3, $2.first)); }
    | "/" FLOAT { CHECK(CTX->AddNumericExpression(3, $2.number)); }
    | text_value { CHECK(CTX->AddStringExpression(0, TEXT($1))); }
    | INT { CHECK(CTX->AddNumericExpression(0, $1.first)); }
    | FLOAT { CHECK(CTX->AddNumericExpression(0, $1.number)); }
    ;
clock_item
    : FREQUENCY number_value
      {
          CHECK(CTX->SetClockUsesAttribute(false));
          CHECK(CTX->SetClockFrequency($2.number));
      }
    | VALUEFREQUENCY
      {
          CHECK(CTX->SetClockUsesAttribute(true));
          CHECK(CTX->SetClockValueIsFloat(false));
      }
    | FLOATVALUEFREQUENCY
      {
          CHECK(CTX->SetClockUsesAttribute(true));
          CHECK(CTX->SetClockValueIsFloat(true));
      }
    ;
serial_command_list: serial_command_item serial_command_list | serial_command_item ;
serial_command_item
    : COMMAND text_value { CHECK(CTX->SetSerialCommand(TEXT($2))); }
    | RESPONSE text_value { CHECK(CTX->SetSerialResponse(TEXT($2))); }
    | TIMEOUT int_value { CHECK(CTX->SetSerialTimeout(static_cast<uint32_t>($2.integer))); }
    | DELAY int_value { CHECK(CTX->SetSerialDelay(static_cast<uint32_t>($2.integer))); }
    | CHECKSUM int_value { CHECK(CTX->SetSerialChecksum(static_cast<uint32_t>($2.integer))); }
    ;

/* Camera attributes */

numeric_attribute_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginNumericAttribute(TEXT($-5))); } ;
list_attribute_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginStringAttribute(TEXT($-5))); } ;
attribute_block
    : ATTRIBUTE text_value lbrace VALUE lparen INTEGER rparen numeric_attribute_begin
      lbrace numeric_attribute_item_list rbrace rbrace { CTX->PopItem(); }
    | ATTRIBUTE text_value lbrace VALUE lparen LIST rparen list_attribute_begin
      lbrace list_attribute_item_list rbrace rbrace { CTX->PopItem(); }
    | ATTRIBUTE text_value lbrace VALUE lparen IDENT { FAIL("\"%s\" is not a valid value type", LEX->YYText()); }
    | ATTRIBUTE text_value lbrace error
      { FAIL_FOUND("Premature end of file.  \"Value\" expected", "Expected \"Value\".  Found \"%s\""); }
    ;
numeric_attribute_item_list: numeric_attribute_item numeric_attribute_item_list | numeric_attribute_item ;
numeric_attribute_item
    : MIN int_value { CHECK(CTX->SetNumericMin($2.integer)); }
    | MAX int_value { CHECK(CTX->SetNumericMax($2.integer)); }
    | INCREMENT int_value { CHECK(CTX->SetNumericIncrement($2.integer)); }
    | CURRENT attribute_text_value { CHECK(CTX->SetNumericCurrent($2.integer)); }
    | DEFAULT attribute_text_value { CHECK(CTX->SetNumericDefault($2.integer)); }
    | display_block
    | camera_action
    ;
display_block: DISPLAY lbrace display_item_list rbrace ;
display_item_list: display_item display_item_list | display_item ;
display_item
    : MULTIPLIER number_value { CHECK(CTX->SetDisplayMultiplier($2.number)); }
    | OFFSET number_value { CHECK(CTX->SetDisplayOffset($2.number)); }
    /* Unsigned and written unsigned, so read as its 32-bit pattern: -1 is saved as 4294967295 and reads back. */
    | PRECISION int_value { CHECK(CTX->SetDisplayPrecision($2.first)); }
    | UNITS text_value { CHECK(CTX->SetDisplayUnits(TEXT($2))); }
    | IDENT { FAIL("\"%s\" is not a valid statement in describing display", LEX->YYText()); }
    ;
list_attribute_item_list: list_attribute_item list_attribute_item_list | list_attribute_item ;
list_attribute_item
    : list_entry | list_current | list_default
    | IDENT { FAIL("\"%s\" is not a valid entry in a list section.", LEX->YYText()); }
    ;
empty_list_entry_begin
    : %empty
      {
          $$ = ParseValue{};
          CHECK(CTX->BeginListValue(TEXT($-1)));
          CTX->PopItem();
      }
    ;
list_entry_begin: %empty { $$ = ParseValue{}; CHECK(CTX->BeginListValue(TEXT($-1))); } ;
list_entry_end: %empty { $$ = ParseValue{}; CTX->PopItem(); } ;
list_entry
    : NAME text_value lbrace empty_list_entry_begin "}"
    | NAME text_value lbrace list_entry_begin list_entry_content_list list_entry_end rbrace
    ;
list_entry_content_list: list_entry_content list_entry_content_list | list_entry_content ;
list_entry_content: attribute_block | camera_action ;
list_current: CURRENT text_value { CHECK(CTX->SetListCurrent(TEXT($2))); } ;
list_default: DEFAULT text_value { CHECK(CTX->SetListDefault(TEXT($2))); } ;

/* Common value forms and punctuation */

int_value: lparen int rparen { $$.integer = $2.integer; $$.first = $2.first; } ;
encoder_value
    : int_value
      {
          if (static_cast<uint32_t>($1.integer) > 1)
              FAIL("The value must be 0 or 1, not %d", $1.integer);
          $$.flag = $1.integer != 0;
      }
    ;
number_value: lparen number rparen { $$.number = $2.number; } ;
text_value: lparen STRING rparen { $$.text = $2.text; } ;
current_text_value
    : lparen STRING rparen
      {
          const std::string& text = TEXT($2);
          if (util::EqualsIgnoringCase(text, "yes"))
              $$.flag = true;
          else if (util::EqualsIgnoringCase(text, "no"))
              $$.flag = false;
          else
              FAIL("Expected yes or no, found \"%s\"", text.c_str());
      }
    | "(" error
      { FAIL_FOUND("Premature end of file.  Expected yes or no", "Expected yes or no.  Found \"%s\""); }
    ;
attribute_text_value
    : lparen STRING rparen { $$.integer = ReadDecimal32(TEXT($2).c_str()); }
    | "(" error
      { FAIL_FOUND("Premature end of file.  Expected an integer", "Expected an integer.  Found \"%s\""); }
    ;
int_list_value: lparen int_list rparen { $$.list = $2.list; } ;
int_list
    : int "," int_list
      {
          std::vector<uint32_t>& list = LIST($3);
          list.insert(list.begin(), static_cast<uint32_t>($1.integer));
          $$.list = $3.list;
      }
    | int "," ")" { FAIL("Missing an integer after the comma"); }
    | int { $$.list = LEX->AddList({static_cast<uint32_t>($1.integer)}); }
    ;
yes_no_value: lparen yes_no rparen { $$.flag = $2.flag; } ;
yes_no
    : YES { $$.flag = true; }
    | NO { $$.flag = false; }
    | error { FAIL_FOUND("Premature end of file.  Expected yes or no", "Expected yes or no, found \"%s\""); }
    ;
int
    : INT
    | error { FAIL_FOUND("Premature end of file.  Expected an integer", "Expected an integer.  Found %s"); }
    ;
number
    : FLOAT
    | INT { $$.number = $1.integer; }
    | error
      {
          FAIL_FOUND("Premature end of file.  Expected a floating-point value",
                     "Expected a floating-point value.  Found %s");
      }
    ;
lparen: "(" | error { FAIL_FOUND("Premature end of file.  Expected '('", "Expected '('.  Found %s"); } ;
rparen: ")" | error { FAIL_FOUND("Premature end of file.  Expected ')'", "Expected ')'.  Found %s"); } ;
lbrace: "{" | error { FAIL_FOUND("Premature end of file.  Expected '{'", "Expected '{'.  Found %s"); } ;
rbrace
    : "}"
    | error { FAIL_FOUND("Missing one or more '}' at the end of the file", "Expected '}'.  Found %s"); }
    ;
comma: "," | error { FAIL_FOUND("Premature end of file.  Expected ','", "Expected ','.  Found %s"); } ;

%%

static int yylex(ParseValue* value, void* parseContext)
{
    return CTX->Scanner()->yylex(CTX, value);
}

/* Every message comes from an error alternative or a check. */
static void yyerror(void*, const char*) {}

static bool ToInterfaceType(ParseContext& context, const std::string& name, InterfaceType& type)
{
    type = {};
    bool valid = name.size() == 4;
    for (const char c : name) {
        if (c >= '0' && c <= '9') {
            type.type = type.type * 16 + static_cast<uint32_t>(c - '0');
            type.mask = type.mask * 16 + 15;
        } else if (c == 'X' || c == 'x') {
            type.type = type.type * 16 + 15; // a position that matches anything
            type.mask = type.mask * 16;
        } else {
            valid = false;
        }
    }
    if (!valid)
        context.ReportError("\"%s\" is not a valid interface type", name.c_str());
    return valid;
}

static bool SetLutTransform(ParseContext& context, const std::vector<uint32_t>& values)
{
    constexpr size_t kGiven = 16;
    if (values.size() != kGiven) {
        context.ReportError("Too %s elements in the LUT transform", values.size() < kGiven ? "few" : "many");
        return false;
    }
    SettingTable table{};
    for (uint32_t i = 0; i < kGiven; ++i)
        table[i] = values[i] < table.size() ? values[i] : i;
    // The 16 given entries repeat in every further block of 16, shifted by the block's start.
    for (uint32_t i = kGiven; i < table.size(); ++i)
        table[i] = table[i % kGiven] + (i - i % kGiven);
    return context.SetBinderValue(kAttrLineMap, table);
}

static bool SetDataFpgaControl(ParseContext& context, uint32_t control)
{
    constexpr uint32_t kModeBits = 3, kBit2 = 4, kBit3 = 8, kBit5 = 32;
    const bool both = (control & kBit2) && (control & kBit3);
    return context.SetBinderValue(kAttrDataFpgaControlBase, control & kModeBits) &&
           context.SetBinderValue(kAttrDataFpgaControl0, static_cast<uint32_t>(both)) &&
           context.SetBinderValue(kAttrDataFpgaControl2, both ? 0u : control & kBit2) &&
           context.SetBinderValue(kAttrDataFpgaControl3, both ? 0u : control & kBit3) &&
           context.SetBinderValue(kAttrDataFpgaControl1, static_cast<uint32_t>((control & kBit5) == 0));
}

static bool SetBaudRate(ParseContext& context, int32_t rate)
{
    for (const SerialBaudRate& entry : kSerialBaudRates)
        if (entry.rate == rate)
            return context.SetBinderValue(kAttrSerialBaudDivisor, entry.divisor);
    context.ReportError("Invalid baud rate for serial communication.");
    return false;
}

static bool AddTapStatement(ParseContext& context, int32_t number, int32_t position, int32_t start)
{
    const uint32_t ordinal = static_cast<uint32_t>(context.AddTap());
    const uint32_t given = static_cast<uint32_t>(number);
    uint32_t index = given;
    uint32_t lane = given;
    if (position == kTapNormal || position == kTapAdjacent || position == kTapQuadSplitAdjacent) {
        index = ordinal;
    } else if (position >= kTapHalfTop && position <= kTapQuadBottomRight) {
        // Half positions come in pairs, quadrants in fours.
        index = static_cast<uint32_t>(position < kTapQuadTopLeft ? (position - kTapHalfTop) % 2
                                                                  : position - kTapQuadTopLeft);
    } else if (position >= kTapQuadHorizontal1 && position <= kTapQuadHorizontal4) {
        lane = static_cast<uint32_t>(position - kTapQuadHorizontal1);
    } else if (position >= kTapQuadVertical1 && position <= kTapQuadVertical4) {
        lane = static_cast<uint32_t>(position - kTapQuadVertical1);
    } else if (position >= kTapOctHorizontal1 && position <= kTapOctHorizontal8) {
        lane = static_cast<uint32_t>(position - kTapOctHorizontal1);
    }
    if (index > kMaxTap) {
        context.ReportError("Invalid tap number.  Must be in the range 0 - %d", static_cast<int>(kMaxTap));
        return false;
    }
    if (lane > kMaxTap) {
        context.ReportError("Invalid datalane number.  Must be in the range 0 - %d", static_cast<int>(kMaxTap));
        return false;
    }
    context.SetTapPosition(index, static_cast<uint32_t>(position));
    if (!context.SetBinderValue(TapDemystify::TapDirAttrKey(index), static_cast<uint32_t>(start)))
        return false;
    // A lane given before, as by Simultaneous, stays.
    const std::optional<uint32_t> earlier = context.FindUnsignedSetting(tapFirstDatalaneAttr[index]);
    if (earlier && *earlier != kNoDatalane)
        return true;
    return context.SetBinderValue(tapFirstDatalaneAttr[index], lane);
}

static bool SetSimultaneousTaps(ParseContext& context, const std::vector<uint32_t>& taps)
{
    if (taps.size() != 2 && taps.size() != 4 && taps.size() != 8) {
        context.ReportError("There should be two, four, or eight taps specified for simultaneous interlacing");
        return false;
    }
    for (size_t i = 0; i < taps.size(); ++i) {
        if (taps[i] > kMaxTap) {
            context.ReportError("Simultaneous interlacing has invalid tap number.  Must be in the range 0 - %d",
                                static_cast<int>(kMaxTap));
            return false;
        }
        if (!context.SetBinderValue(tapFirstDatalaneAttr[i], taps[i]))
            return false;
    }
    context.SetTapsSimultaneous(true);
    return true;
}

static bool AddTrigger(ParseContext& context, int32_t type, int32_t number, int32_t polarity, int32_t action,
                       double delay, int32_t unit)
{
    // The file's trigger types and the driver's.
    static constexpr struct
    {
        int32_t file;
        uint32_t driver;
    } kConversion[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {6, 6}};
    const auto* found = std::find_if(std::begin(kConversion), std::end(kConversion),
                                     [&](const auto& entry) { return entry.file == type; });
    if (found == std::end(kConversion)) {
        context.ReportError("Illegal acquisition trigger type.  Found enum value %u.", static_cast<unsigned>(type));
        return false;
    }
    const int32_t status =
        context.AddTriggerSetting(found->driver, static_cast<uint32_t>(number), static_cast<uint32_t>(polarity),
                                  static_cast<uint32_t>(action), delay, static_cast<uint32_t>(unit));
    if (status < 0) {
        context.ReportError("Acquisition trigger registration failed.  (%u, %u, %u, %u, %f, %u).",
                            static_cast<unsigned>(type), static_cast<unsigned>(number),
                            static_cast<unsigned>(polarity), static_cast<unsigned>(action), delay,
                            static_cast<unsigned>(unit));
        return false;
    }
    return true;
}
