// Every control reachable in wide windows, in both themes (the check and
// the regions: layout.ts).
import { layoutTests } from "./layout";

layoutTests([
  { width: 1920, height: 1080 },
  { width: 1440, height: 900 },
  { width: 1100, height: 800 },
]);
