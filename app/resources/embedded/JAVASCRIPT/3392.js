// The helper library of form fields: run first in every document's context, before the
// document's own scripts. Field actions name these helpers in their Format, Keystroke, Validate
// and Calculate scripts. Everything works through the event object and the app, util and Field
// objects of the context. ASCII only: any other character is written as a \u escape.

// Message texts.
var IDS_GREATER_THAN = app.getString("EScript", "IDS_GREATER_THAN");
var IDS_GT_AND_LT = app.getString("EScript", "IDS_GT_AND_LT");
var IDS_LESS_THAN = app.getString("EScript", "IDS_LESS_THAN");
var IDS_INVALID_MONTH = app.getString("EScript", "IDS_INVALID_MONTH");
var IDS_INVALID_DATE = app.getString("EScript", "IDS_INVALID_DATE");
var IDS_INVALID_DATE2 = app.getString("EScript", "IDS_INVALID_DATE2");
var IDS_INVALID_VALUE = app.getString("EScript", "IDS_INVALID_VALUE");
var IDS_AM = app.getString("EScript", "IDS_AM");
var IDS_PM = app.getString("EScript", "IDS_PM");
var IDS_MONTH_INFO = app.getString("EScript", "IDS_MONTH_INFO");
var IDS_STARTUP_CONSOLE_MSG = app.getString("EScript", "IDS_STARTUP_CONSOLE_MSG");

// Patterns, each matched against the whole text. The entry patterns let a half-typed value
// pass; the commit patterns take only a complete one.
var RE_NUMBER_ENTRY_DOT_SEP = ["[+-]?\\d*\\.?\\d*"];
var RE_NUMBER_COMMIT_DOT_SEP = ["[+-]?\\d+(\\.\\d*)?", "[+-]?\\.\\d+"];
var RE_NUMBER_ENTRY_COMMA_SEP = ["[+-]?\\d*,?\\d*"];
var RE_NUMBER_COMMIT_COMMA_SEP = ["[+-]?\\d+([.,]\\d*)?", "[+-]?[.,]\\d+"];
var RE_ZIP_ENTRY = ["\\d{0,5}"];
var RE_ZIP_COMMIT = ["\\d{5}"];
var RE_ZIP4_ENTRY = ["\\d{0,5}([.\\- ]\\d{0,4})?", "\\d{5}\\d{0,4}"];
var RE_ZIP4_COMMIT = ["\\d{5}[.\\- ]?\\d{4}"];
var RE_PHONE_ENTRY = [
    "\\d{0,3}([.\\- ]\\d{0,4})?",
    "\\d{0,3}([.\\- ]?\\d{0,3}([.\\- ]?\\d{0,4})?)?",
    "\\(\\d{0,3}",
    "\\(\\d{3}\\)[.\\- ]?\\d{0,3}([.\\- ]?\\d{0,4})?",
    "011[\\d.\\- ]*"
];
var RE_PHONE_COMMIT = [
    "\\d{3}[.\\- ]?\\d{4}",
    "\\d{3}[.\\- ]?\\d{3}[.\\- ]?\\d{4}",
    "\\(\\d{3}\\)[.\\- ]?\\d{3}[.\\- ]?\\d{4}",
    "011[\\d.\\- ]*\\d"
];
var RE_SSN_ENTRY = ["\\d{0,3}([.\\- ]?\\d{0,2}([.\\- ]?\\d{0,4})?)?"];
var RE_SSN_COMMIT = ["\\d{3}[.\\- ]?\\d{2}[.\\- ]?\\d{4}"];

// Colours: arrays whose first item names the space ("T", "G", "RGB" or "CMYK").
function ColorConvert(oColor, cColorspace)
{
    var space = oColor && oColor.length ? oColor[0] : "T";
    var c = [];
    var i;
    for (i = 1; oColor && i < oColor.length; i++)
        c.push(Number(oColor[i]));
    var rgb;
    if (space == "G")
        rgb = [c[0], c[0], c[0]];
    else if (space == "RGB")
        rgb = [c[0], c[1], c[2]];
    else if (space == "CMYK")
        rgb = [(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])];
    else
        return ["T"];
    if (cColorspace == "RGB")
        return ["RGB", rgb[0], rgb[1], rgb[2]];
    if (cColorspace == "G") {
        if (space == "G")
            return ["G", c[0]];
        return ["G", Math.round((0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) * 1e6) / 1e6];
    }
    if (cColorspace == "CMYK") {
        if (space == "CMYK")
            return ["CMYK", c[0], c[1], c[2], c[3]];
        if (space == "G")
            return ["CMYK", 0, 0, 0, 1 - c[0]];
        return ["CMYK", 1 - rgb[0], 1 - rgb[1], 1 - rgb[2], 0];
    }
    if (cColorspace == "T")
        return ["T"];
    return oColor;
}

function ColorEqual(c1, c2)
{
    if (!c1 || !c2)
        return false;
    if (c1[0] == "T" || c2[0] == "T")
        return c1[0] == c2[0];
    var a = ColorConvert(c1, "RGB");
    var b = ColorConvert(c2, "RGB");
    for (var i = 1; i < 4; i++)
        if (Math.abs(a[i] - b[i]) > 0.0005)
            return false;
    return true;
}

var color = {
    transparent: ["T"],
    black: ["G", 0],
    white: ["G", 1],
    dkGray: ["G", 0.25],
    gray: ["G", 0.5],
    ltGray: ["G", 0.75],
    red: ["RGB", 1, 0, 0],
    green: ["RGB", 0, 1, 0],
    blue: ["RGB", 0, 0, 1],
    cyan: ["CMYK", 1, 0, 0, 0],
    magenta: ["CMYK", 0, 1, 0, 0],
    yellow: ["CMYK", 0, 0, 1, 0],
    convert: function(colorArray, cColorspace) { return ColorConvert(colorArray, cColorspace); },
    equal: function(c1, c2) { return ColorEqual(c1, c2); }
};

var font = {
    Times: "Times-Roman",
    TimesB: "Times-Bold",
    TimesI: "Times-Italic",
    TimesBI: "Times-BoldItalic",
    Helv: "Helvetica",
    HelvB: "Helvetica-Bold",
    HelvI: "Helvetica-Oblique",
    HelvBI: "Helvetica-BoldOblique",
    Cour: "Courier",
    CourB: "Courier-Bold",
    CourI: "Courier-Oblique",
    CourBI: "Courier-BoldOblique",
    Symbol: "Symbol",
    ZapfD: "ZapfDingbats"
};

var border = { s: "solid", d: "dashed", b: "beveled", i: "inset", u: "underline" };
var style = { ch: "check", cr: "cross", di: "diamond", ci: "circle", st: "star", sq: "square" };
var highlight = { n: "none", i: "invert", p: "push", o: "outline" };
var zoomtype = {
    none: "NoVary",
    fitP: "FitPage",
    fitW: "FitWidth",
    fitH: "FitHeight",
    fitV: "FitVisibleWidth",
    pref: "Preferred",
    refW: "ReflowWidth"
};
var cursor = { visible: 0, hidden: 1, delay: 2 };
var trans = {
    blindsH: "BlindsHorizontal",
    blindsV: "BlindsVertical",
    boxI: "BoxIn",
    boxO: "BoxOut",
    dissolve: "Dissolve",
    glitterD: "GlitterDown",
    glitterR: "GlitterRight",
    glitterRD: "GlitterRightDown",
    random: "Random",
    replace: "Replace",
    splitHI: "SplitHorizontalIn",
    splitHO: "SplitHorizontalOut",
    splitVI: "SplitVerticalIn",
    splitVO: "SplitVerticalOut",
    wipeD: "WipeDown",
    wipeL: "WipeLeft",
    wipeR: "WipeRight",
    wipeU: "WipeUp"
};
var position = { textOnly: 0, iconOnly: 1, iconTextV: 2, textIconV: 3, iconTextH: 4, textIconH: 5, overlay: 6 };
var scaleWhen = { always: 0, never: 1, tooBig: 2, tooSmall: 3 };
var scaleHow = { proportional: 0, anamorphic: 1 };
var display = { visible: 0, hidden: 1, noPrint: 2, noView: 3 };
var permission = { document: "document", page: "page", link: "link", bookmark: "bookmark",
                   thumbnail: "thumbnail", annot: "annot", form: "form", field: "field" };

// Anchored regular expressions of pattern texts.
function AFBuildRegExps(sources)
{
    var built = [];
    for (var i = 0; i < sources.length; i++)
        built.push(new RegExp("^" + sources[i] + "$", "i"));
    return built;
}

// 1 + the index of the first expression matching the whole text; 0 when none does.
function AFExactMatch(regExps, text)
{
    text = String(text);
    for (var i = 0; i < regExps.length; i++)
        if (regExps[i].test(text))
            return i + 1;
    return 0;
}

// The runs of digits of a text, or null.
function AFExtractNums(text)
{
    return String(text).match(AFDigitsRegExp);
}

// The value as a number: numbers as they are, texts with "." or "," as the decimal separator;
// null for an empty text and for one that is no number.
function AFMakeNumber(value)
{
    if (typeof value == "number")
        return isFinite(value) ? value : null;
    if (typeof value == "boolean")
        return value ? 1 : 0;
    if (value === null || value === undefined)
        return null;
    var text = String(value).replace(/^\s+|\s+$/g, "");
    if (text == "")
        return null;
    if (text.indexOf(".") < 0)
        text = text.replace(",", ".");
    if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text))
        return null;
    var number = Number(text);
    return isFinite(number) ? number : null;
}

// The first match of the expression in the text: [matched text, text with the match removed];
// null without a match.
function AFExtractRegExp(regExp, text)
{
    text = String(text);
    var found = regExp.exec(text);
    if (!found)
        return null;
    return [found[0], text.substring(0, found.index) + text.substring(found.index + found[0].length)];
}

// A comma-separated list as an array of its trimmed items.
function AFMakeArrayFromList(list)
{
    if (typeof list != "string")
        return list;
    var items = list.split(",");
    for (var i = 0; i < items.length; i++)
        items[i] = items[i].replace(/^\s+|\s+$/g, "");
    return items;
}

var AFDigitsRegExp = /\d+/g;
var AFPMRegExp = /^p/i;
var AFAMRegExp = /^a/i;
var AFTimeLongRegExp = /\d{1,2}:\d{1,2}:\d{1,2}/;
var AFTimeShortRegExp = /\d{1,2}:\d{1,2}/;
var AFTimeGarbageRegExp = /^\s*((a|p)\.?m?\.?)(?![A-Za-z])/i;

// The time of a text: [hours, minutes, seconds, the text without the time]; null without one
// or for one that does not exist. An "am" or "pm" right after the time is applied.
function AFExtractTime(text)
{
    text = String(text);
    var found = AFExtractRegExp(AFTimeLongRegExp, text) || AFExtractRegExp(AFTimeShortRegExp, text);
    if (!found)
        return null;
    var parts = found[0].split(":");
    var hours = Number(parts[0]);
    var minutes = Number(parts[1]);
    var seconds = parts.length > 2 ? Number(parts[2]) : 0;
    var at = text.indexOf(found[0]);
    var before = text.substring(0, at);
    var after = text.substring(at + found[0].length);
    var marker = AFTimeGarbageRegExp.exec(after);
    if (marker) {
        if (hours < 1 || hours > 12)
            return null;
        var pm = AFPMRegExp.test(marker[1]);
        if (pm && hours < 12)
            hours += 12;
        if (!pm && hours == 12)
            hours = 0;
        after = after.substring(marker[0].length);
    }
    if (hours > 23 || minutes > 59 || seconds > 59)
        return null;
    return [hours, minutes, seconds, before + after];
}

// The month names with their numbers, from the message texts.
function AFMonthNames()
{
    var names = [];
    var entry = /([^\s\[\]]+)\[(\d+)\]/g;
    var found;
    while ((found = entry.exec(IDS_MONTH_INFO)) !== null)
        names[Number(found[2]) - 1] = found[1];
    return names;
}

// 1 to 12 for a text that starts with a month's name or its first three letters; 0 otherwise.
function AFMatchMonth(text)
{
    text = String(text).toLowerCase();
    var names = AFMonthNames();
    for (var i = 0; i < names.length; i++) {
        var name = String(names[i]).toLowerCase();
        if (text.length >= 3 && name.substring(0, text.length) == text)
            return i + 1;
        if (text.substring(0, name.length) == name)
            return i + 1;
    }
    return 0;
}

// The month the first word of letters of a text names, 1 to 12; 0 when none.
function AFGetMonthIndex(text)
{
    var words = String(text).match(/[A-Za-z\u00c0-\uffff]+/g);
    if (!words)
        return 0;
    for (var i = 0; i < words.length; i++) {
        var month = AFMatchMonth(words[i]);
        if (month)
            return month;
    }
    return 0;
}

// The name of month 1 to 12.
function AFGetMonthString(month)
{
    var names = AFMonthNames();
    return month >= 1 && month <= names.length ? names[month - 1] : IDS_INVALID_MONTH;
}

// The date with the time of the text (today when date is null); null when the text holds no
// valid time.
function AFParseTime(text, date)
{
    var time = AFExtractTime(text);
    if (!time)
        return null;
    var result = date ? new Date(date.getTime()) : new Date();
    result.setHours(time[0], time[1], time[2], 0);
    return result;
}

// The date of year, month (0 to 11) and day; null for one that does not exist.
function AFDateFromYMD(year, month, day)
{
    if (isNaN(year) || isNaN(month) || isNaN(day) || month < 0 || month > 11 || day < 1 || day > 31)
        return null;
    var date = new Date(year, month, day, 0, 0, 0, 0);
    date.setFullYear(year);
    if (date.getFullYear() != year || date.getMonth() != month || date.getDate() != day)
        return null;
    return date;
}

// A year of at most two digits in the 2000s below 50, else in the 1900s.
function AFDateHorizon(year, digits)
{
    if (digits <= 2 && year < 100)
        return year < 50 ? 2000 + year : 1900 + year;
    return year;
}

// How many "y" the format has.
function AFParseDateYCount(format)
{
    var count = 0;
    for (var i = 0; i < format.length; i++)
        if (format.charAt(i) == "y")
            count++;
    return count;
}

// The order in which the format names year, month and day, e.g. "mdy"; "\" escapes are
// skipped, and a day given by name (ddd, dddd) is no day number.
function AFParseDateOrder(format)
{
    var order = "";
    for (var i = 0; i < format.length; i++) {
        var c = format.charAt(i);
        if (c == "\\") {
            i++;
            continue;
        }
        if (c == "d") {
            var run = 1;
            while (format.charAt(i + run) == "d")
                run++;
            i += run - 1;
            if (run > 2)
                continue;
        }
        if ((c == "y" || c == "m" || c == "d") && order.indexOf(c) < 0)
            order += c;
    }
    return order;
}

// The widths of the date's numbers in the format's order when every one has a fixed width
// (mm, dd, yy, yyyy); null otherwise.
function AFFixedWidths(format, order)
{
    var widths = [];
    for (var k = 0; k < order.length; k++) {
        var c = order.charAt(k);
        var run = 0;
        var i = format.indexOf(c);
        while (format.charAt(i + run) == c)
            run++;
        if (run != 2 && !(c == "y" && run == 4))
            return null;
        widths.push(run);
    }
    return widths;
}

// The date a text gives read by the format: its numbers in the order in which the format names
// year, month and day, a month by name where the format has a month, a time where it has one;
// null when no valid date comes out.
function AFParseDateEx(text, format)
{
    text = String(text);
    format = String(format);
    var date = null;
    var time = AFExtractTime(text);
    if (time)
        text = time[3];
    var order = AFParseDateOrder(format);
    var month = order.indexOf("m") >= 0 ? AFGetMonthIndex(text) : 0;
    if (month)
        order = order.replace("m", "");
    var numbers = AFExtractNums(text) || [];
    var now = new Date();
    // A time alone is a time of today.
    var alone = numbers.length == 0 && !month;
    var parts = { y: now.getFullYear(), m: month || (alone ? now.getMonth() + 1 : 1), d: alone ? now.getDate() : 1 };
    var digits = { y: 4 };
    if (numbers.length == 1 && order.length > 1) {
        // Digits typed without separators, split by the format's widths.
        var widths = AFFixedWidths(format, order);
        var total = 0;
        for (var w = 0; widths && w < widths.length; w++)
            total += widths[w];
        if (!widths || numbers[0].length != total)
            return null;
        var split = [];
        for (var s = 0, at = 0; s < widths.length; at += widths[s], s++)
            split.push(numbers[0].substring(at, at + widths[s]));
        numbers = split;
    }
    if (numbers.length == 0 && !time && !month)
        return null;
    if (numbers.length > order.length)
        return null;
    // Fewer numbers than the format names: the year is left out first.
    var fields = order;
    if (numbers.length < order.length) {
        if (numbers.length == order.length - 1 && order.indexOf("y") >= 0)
            fields = order.replace("y", "");
        else if (numbers.length != 0)
            return null;
    }
    for (var i = 0; i < numbers.length; i++) {
        var field = fields.charAt(i);
        parts[field] = Number(numbers[i]);
        digits[field] = numbers[i].length;
    }
    parts.y = AFDateHorizon(parts.y, digits.y);
    date = AFDateFromYMD(parts.y, parts.m - 1, parts.d);
    if (!date)
        return null;
    if (time)
        date.setHours(time[0], time[1], time[2], 0);
    return date;
}

// The date of a text read by the format (the month-day-year order when no format is given).
function AFParseDate(text, format)
{
    return AFParseDateEx(text, format || "m/d/yy");
}

// The date of a text in a PDF date string (D:YYYYMMDDHHmmSS), else by the format.
function AFParseDateWithPDF(text, format)
{
    var found = /^(D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?/.exec(String(text));
    if (found && found[1]) {
        var date = AFDateFromYMD(Number(found[2]), Number(found[3] || 1) - 1, Number(found[4] || 1));
        if (date)
            date.setHours(Number(found[5] || 0), Number(found[6] || 0), Number(found[7] || 0), 0);
        return date;
    }
    return AFParseDateEx(text, format);
}

// The text the field would hold after the keystroke: the change put in place of the selection.
function AFMergeChange(e)
{
    var value = String(e.value);
    if (e.willCommit)
        return value;
    var start = e.selStart >= 0 ? Math.min(e.selStart, value.length) : value.length;
    var end = e.selEnd >= 0 ? Math.min(Math.max(e.selEnd, start), value.length) : start;
    return value.substring(0, start) + String(e.change) + value.substring(end);
}

// Shows a message unless the event asks for silence.
function AFAlert(message, icon)
{
    if (typeof event != "undefined" && event && event.silenceErrors)
        return;
    app.alert(message, icon === undefined ? 0 : icon);
}

// The name of the event's field, as messages show it.
function AFFieldName(e)
{
    return e && e.target && e.target.name !== undefined ? String(e.target.name) : "";
}

// Refuses a committed value with the message for an invalid value.
function AFRefuseValue(e)
{
    AFAlert(IDS_INVALID_VALUE + " [ " + AFFieldName(e) + " ]");
    e.rc = false;
}

// Refuses a keystroke with the alert sound.
function AFRefuseKey(e)
{
    app.beep(0);
    e.rc = false;
}

function AFRange_Validate(bGreaterThan, nGreaterThan, bLessThan, nLessThan)
{
    var e = event;
    if (e.value === "" || e.value === null || e.value === undefined)
        return;
    var value = AFMakeNumber(e.value);
    if (value === null)
        return;
    var message = "";
    if (bGreaterThan && bLessThan) {
        if (value < nGreaterThan || value > nLessThan)
            message = util.printf(IDS_GT_AND_LT, nGreaterThan, nLessThan);
    } else if (bGreaterThan) {
        if (value < nGreaterThan)
            message = util.printf(IDS_GREATER_THAN, nGreaterThan);
    } else if (bLessThan) {
        if (value > nLessThan)
            message = util.printf(IDS_LESS_THAN, nLessThan);
    }
    if (message != "") {
        AFAlert(message, 0);
        e.rc = false;
    }
}

// The starting value of a calculation.
function AFSimpleInit(cFunction)
{
    return cFunction == "PRD" ? 1 : 0;
}

// One step of a calculation.
function AFSimple(cFunction, nValue1, nValue2)
{
    switch (cFunction) {
    case "AVG":
    case "SUM":
        return nValue1 + nValue2;
    case "PRD":
        return nValue1 * nValue2;
    case "MIN":
        return Math.min(nValue1, nValue2);
    case "MAX":
        return Math.max(nValue1, nValue2);
    }
    return nValue1;
}

function AFSimple_Calculate(cFunction, cFields)
{
    cFunction = String(cFunction).toUpperCase();
    var names = AFMakeArrayFromList(cFields);
    var result = AFSimpleInit(cFunction);
    var count = 0;
    for (var i = 0; names && i < names.length; i++) {
        var field = getField(names[i]);
        var members = field && typeof field.getArray == "function" ? field.getArray() : null;
        for (var j = 0; members && j < members.length; j++) {
            var value = AFMakeNumber(members[j].value);
            if (value === null)
                value = 0;
            if (count == 0 && (cFunction == "MIN" || cFunction == "MAX"))
                result = value;
            else
                result = AFSimple(cFunction, result, value);
            count++;
        }
    }
    if (cFunction == "AVG")
        result = count > 0 ? result / count : 0;
    if (count == 0)
        result = 0;
    if (cFunction == "SUM" || cFunction == "AVG" || cFunction == "PRD")
        result = Math.round(result * 1e6) / 1e6;
    event.value = result;
}

// Checks typed text against the entry patterns and, at commit, the whole value against the
// commit patterns.
function AFCheckKeystroke(e, entry, commit)
{
    if (e.willCommit) {
        var value = String(e.value).replace(/^\s+|\s+$/g, "");
        if (value != "" && !AFExactMatch(AFBuildRegExps(commit), value))
            AFRefuseValue(e);
        return;
    }
    var merged = AFMergeChange(e);
    if (merged != "" && !AFExactMatch(AFBuildRegExps(entry), merged))
        AFRefuseKey(e);
}

function AFNumber_Keystroke(nDec, sepStyle, negStyle, currStyle, strCurrency, bCurrencyPrepend)
{
    var comma = sepStyle > 1;
    AFCheckKeystroke(event, comma ? RE_NUMBER_ENTRY_COMMA_SEP : RE_NUMBER_ENTRY_DOT_SEP,
                     comma ? RE_NUMBER_COMMIT_COMMA_SEP : RE_NUMBER_COMMIT_DOT_SEP);
}

function AFPercent_Keystroke(nDec, sepStyle)
{
    AFNumber_Keystroke(nDec, sepStyle, 0, 0, "", true);
}

// Whether a character is a digit, a letter, either; whether a mask character stands for a class.
function isNumber(c)
{
    return /^\d$/.test(c);
}

function isAlphabetic(c)
{
    return /^[A-Za-z\u00c0-\u024f]$/.test(c);
}

function isAlphaNumeric(c)
{
    return isNumber(c) || isAlphabetic(c);
}

function isReservedMaskChar(c)
{
    return c == "9" || c == "A" || c == "O" || c == "X";
}

// Whether a character fits one mask position.
function AFMaskCharFits(c, maskChar)
{
    switch (maskChar) {
    case "9":
        return isNumber(c);
    case "A":
        return isAlphabetic(c);
    case "O":
        return isAlphaNumeric(c);
    case "X":
        return true;
    }
    return c == maskChar;
}

// Whether the value fits the mask position by position (a prefix of it; whole when bComplete).
function maskSatisfied(value, mask, bComplete)
{
    value = String(value);
    if (value.length > mask.length || (bComplete && value.length != mask.length))
        return false;
    for (var i = 0; i < value.length; i++)
        if (!AFMaskCharFits(value.charAt(i), mask.charAt(i)))
            return false;
    return true;
}

// The index of the first position from index on that a person must type (a class character);
// the mask's length when none is left.
function indexOfNextEssential(mask, index)
{
    for (var i = index; i < mask.length; i++)
        if (isReservedMaskChar(mask.charAt(i)))
            return i;
    return mask.length;
}

function AFSpecial_KeystrokeEx(mask)
{
    var e = event;
    mask = String(mask);
    if (e.willCommit) {
        var value = String(e.value);
        if (value != "" && !maskSatisfied(value, mask, true))
            AFRefuseValue(e);
        return;
    }
    var current = String(e.value);
    var start = e.selStart >= 0 ? Math.min(e.selStart, current.length) : current.length;
    var end = e.selEnd >= 0 ? Math.min(Math.max(e.selEnd, start), current.length) : start;
    var change = String(e.change);
    // Literal characters of the mask are put in as the person types past them.
    var position = start;
    var typed = "";
    for (var i = 0; i < change.length; i++) {
        var c = change.charAt(i);
        var next = indexOfNextEssential(mask, position);
        if (position < mask.length && !isReservedMaskChar(mask.charAt(position)) && c != mask.charAt(position)) {
            typed += mask.substring(position, next);
            position = next;
        }
        if (position >= mask.length || !AFMaskCharFits(c, mask.charAt(position))) {
            AFRefuseKey(e);
            return;
        }
        typed += c;
        position++;
    }
    var merged = current.substring(0, start) + typed + current.substring(end);
    if (!maskSatisfied(merged, mask, false)) {
        AFRefuseKey(e);
        return;
    }
    e.change = typed;
}

// The entry and commit patterns of the special formats 0 to 3.
function AFSpecialPatterns(psf)
{
    switch (Number(psf)) {
    case 0:
        return [RE_ZIP_ENTRY, RE_ZIP_COMMIT];
    case 1:
        return [RE_ZIP4_ENTRY, RE_ZIP4_COMMIT];
    case 2:
        return [RE_PHONE_ENTRY, RE_PHONE_COMMIT];
    case 3:
        return [RE_SSN_ENTRY, RE_SSN_COMMIT];
    }
    return null;
}

function AFSpecial_Keystroke(psf)
{
    var patterns = AFSpecialPatterns(psf);
    if (patterns)
        AFCheckKeystroke(event, patterns[0], patterns[1]);
}

// The date formats of AFDate_Format and the time formats of AFTime_Format, by index.
var AFDateFormats = ["m/d", "m/d/yy", "mm/dd/yy", "mm/yy", "d-mmm", "d-mmm-yy", "dd-mmm-yy", "yy-mm-dd",
                     "mmm-yy", "mmmm-yy", "mmm d, yyyy", "mmmm d, yyyy", "m/d/yy h:MM tt", "m/d/yy HH:MM"];
var AFTimeFormats = ["HH:MM", "h:MM tt", "HH:MM:ss", "h:MM:ss tt"];

function AFDate_KeystrokeEx(cFormat)
{
    var e = event;
    if (!e.willCommit)
        return;
    var value = String(e.value);
    if (value == "" || AFParseDateEx(value, cFormat))
        return;
    AFAlert(IDS_INVALID_DATE + " [ " + AFFieldName(e) + " ] " + IDS_INVALID_DATE2 + cFormat);
    e.rc = false;
}

function AFDate_Keystroke(pdf)
{
    AFDate_KeystrokeEx(AFDateFormats[pdf] || AFDateFormats[0]);
}

function AFTime_Keystroke(ptf)
{
    var e = event;
    if (!e.willCommit)
        return;
    var value = String(e.value);
    if (value != "" && !AFParseTime(value, null))
        AFRefuseValue(e);
}

function AFNumber_Format(nDec, sepStyle, negStyle, currStyle, strCurrency, bCurrencyPrepend)
{
    var e = event;
    if (e.value === "" || e.value === null || e.value === undefined) {
        e.value = "";
        return;
    }
    var value = AFMakeNumber(e.value);
    if (value === null) {
        e.value = "";
        return;
    }
    nDec = Math.max(0, Math.min(Math.floor(Number(nDec)) || 0, 20));
    sepStyle = Math.max(0, Math.min(Math.floor(Number(sepStyle)) || 0, 4));
    var text = util.printf("%," + sepStyle + "." + nDec + "f", Math.abs(value));
    // A value that rounds to zero shows no sign.
    var negative = value < 0 && /[1-9]/.test(text);
    var currency = strCurrency === undefined || strCurrency === null ? "" : String(strCurrency);
    text = bCurrencyPrepend ? currency + text : text + currency;
    if (negative) {
        if (negStyle == 2 || negStyle == 3)
            text = "(" + text + ")";
        else if (negStyle != 1)
            text = "-" + text;
    }
    if ((negStyle == 1 || negStyle == 3) && e.target) {
        var shown = negative ? color.red : color.black;
        if (!ColorEqual(e.target.textColor, shown))
            e.target.textColor = shown;
    }
    e.value = text;
}

function AFPercent_Format(nDec, sepStyle)
{
    var e = event;
    var value = AFMakeNumber(e.value);
    if (value === null) {
        e.value = "";
        return;
    }
    nDec = Math.max(0, Math.min(Math.floor(Number(nDec)) || 0, 20));
    sepStyle = Math.max(0, Math.min(Math.floor(Number(sepStyle)) || 0, 4));
    var hundred = value * 100;
    var text = util.printf("%," + sepStyle + "." + nDec + "f", Math.abs(hundred));
    e.value = (hundred < 0 && /[1-9]/.test(text) ? "-" : "") + text + "%";
}

function AFSpecial_Format(psf)
{
    var e = event;
    var value = String(e.value === null || e.value === undefined ? "" : e.value);
    if (value == "")
        return;
    var mask;
    switch (Number(psf)) {
    case 0:
        mask = "99999";
        break;
    case 1:
        mask = "99999-9999";
        break;
    case 2:
        // International numbers stay as typed.
        if (/^011/.test(value))
            return;
        mask = value.replace(/\D/g, "").length >= 10 ? "(999) 999-9999" : "999-9999";
        break;
    case 3:
        mask = "999-99-9999";
        break;
    default:
        return;
    }
    var shown = util.printx(mask, value);
    if (typeof shown == "string")
        e.value = shown;
}

function AFDate_FormatEx(cFormat)
{
    var e = event;
    var value = String(e.value === null || e.value === undefined ? "" : e.value);
    if (value == "")
        return;
    var date = AFParseDateEx(value, cFormat);
    e.value = date ? util.printd(String(cFormat), date) : "";
}

function AFDate_Format(pdf)
{
    AFDate_FormatEx(AFDateFormats[pdf] || AFDateFormats[0]);
}

function AFTime_FormatEx(cFormat)
{
    var e = event;
    var value = String(e.value === null || e.value === undefined ? "" : e.value);
    if (value == "")
        return;
    var date = AFParseTime(value, null);
    e.value = date ? util.printd(String(cFormat), date) : "";
}

function AFTime_Format(ptf)
{
    AFTime_FormatEx(AFTimeFormats[ptf] || AFTimeFormats[0]);
}

// Locks (or unlocks) fields: "ALL" of the document, "EXCEPT" all but the listed, "THESE" the
// listed ones.
function AFSignatureLock(doc, cOperation, cFields, bLock)
{
    var listed = AFMakeArrayFromList(cFields) || [];
    var operation = String(cOperation).toUpperCase();
    var names = [];
    if (operation == "THESE") {
        names = listed;
    } else if (operation == "ALL" || operation == "EXCEPT") {
        for (var i = 0; i < doc.numFields; i++) {
            var name = doc.getNthFieldName(i);
            if (operation == "EXCEPT" && listed.indexOf(name) >= 0)
                continue;
            names.push(name);
        }
    }
    for (var j = 0; j < names.length; j++) {
        var field = doc.getField(names[j]);
        if (field)
            field.readonly = bLock;
    }
}

function AFSignature_Format(cOperation, cFields)
{
    var signed = event.value !== "" && event.value !== null && event.value !== undefined;
    AFSignatureLock(this, cOperation, cFields, signed);
}

// Every match of cString in cTarget replaced by cReplacement.
function AFStringReplace(cTarget, cString, cReplacement)
{
    return String(cTarget).split(String(cString)).join(String(cReplacement));
}

// The program names no search or dictionary service of a third party: no addresses.
function SearchBuildURL(query, mode, country)
{
    return "";
}

function LookUpWordEnable(country)
{
    return country == "ENU";
}

function LookUpWordDefinitionURL(cWord, country)
{
    return "";
}
