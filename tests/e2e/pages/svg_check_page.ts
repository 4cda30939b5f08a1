// The vector-picture check alone in a page, for its table of cases.
import { mayDecodePicture, svgVerdict } from "../../../workspace/engine/svg_check";

(window as unknown as { svgCheck: unknown }).svgCheck = { svgVerdict, mayDecodePicture };
