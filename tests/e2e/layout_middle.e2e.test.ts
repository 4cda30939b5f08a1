// Every control reachable in windows of middle width, in both themes (the
// check and the regions: layout.ts).
import { layoutTests } from "./layout";

layoutTests([
  { width: 850, height: 800 },
  { width: 800, height: 600 },
  { width: 720, height: 800 },
]);
