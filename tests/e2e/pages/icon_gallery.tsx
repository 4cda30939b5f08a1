// A page that shows every icon of the workspace's table: each once in a
// plain box, in a dock tool button, active and disabled, and the same
// drawing twice in one box.
import { render } from "preact";

import { icons } from "../../../workspace/ui";

function Gallery() {
  return (
    <div>
      {Object.entries(icons).map(([name, drawing]) => (
        <section key={name} data-icon={name}>
          <span class="plain" style={{ color: "rgb(10, 20, 30)" }}>
            {drawing}
          </span>
          <span class="twice">
            {drawing}
            {drawing}
          </span>
          <button type="button" class="drawing-tool active">
            {drawing}
          </button>
          <button type="button" class="drawing-tool" disabled>
            {drawing}
          </button>
        </section>
      ))}
    </div>
  );
}

render(<Gallery />, document.getElementById("gallery")!);
