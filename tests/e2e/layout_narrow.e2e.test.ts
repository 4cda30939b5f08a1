// Every control reachable in narrow windows and on a phone's touch screen,
// in both themes (the check and the regions: layout.ts).
import { layoutTests } from "./layout";

layoutTests([
  { width: 601, height: 800 },
  { width: 600, height: 800 },
  { width: 390, height: 844, touch: true },
]);
