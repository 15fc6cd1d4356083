#pragma once

// The engine classes that the command services name, declared only: the services pass them by
// pointer or reference, so the command core needs none of their headers.
namespace Zelk {

class AcroForm;
class CCaret;
class Document;
class GraphicsObject;
class Image;
class Page;
class PDFActionTree;
class PageElement;
class WidgetAnnotation;
class ZelkColontitleMng;
struct PendingSecuritySettings;
struct TextAttributes;

} // namespace Zelk
