// The fixed thumbnail of each starter: a small drawing on a 240 × 128 view
// box in the starter's accent colour, scaled to the box it is placed in.
// It does not depend on the paper, the theme or the canvas.
import type { VNode } from "preact";

export interface StarterPreviewProps {
  id: string;
  color: string;
}

// A colour with an alpha appended as two hex digits.
const tint = (c: string) => `${c}18`;
const strongTint = (c: string) => `${c}30`;

type Drawing = (c: string) => VNode;

const range = (n: number) => Array.from({ length: n }, (_, i) => i);

const drawings: Record<string, Drawing> = {
  gantt: (c) => (
    <g stroke={c} stroke-width="1">
      {[65, 100, 135, 170, 205].map((x) => (
        <line key={x} x1={x} y1="22" x2={x} y2="110" stroke-opacity="0.25" stroke-dasharray="2 4" />
      ))}
      {[35, 58, 81, 103].map((y) => (
        <line key={y} x1="18" y1={y} x2="52" y2={y} stroke-opacity="0.5" />
      ))}
      <rect x="66" y="28" width="47" height="12" rx="3" fill="#b6a0fa" stroke="none" />
      <rect x="102" y="51" width="51" height="12" rx="3" fill="#ebc774" stroke="none" />
      <rect x="139" y="74" width="55" height="12" rx="3" fill="#8ecbb4" stroke="none" />
      <polygon points="201,96 208,103 201,110 194,103" fill="#b6a0fa" stroke="none" />
    </g>
  ),
  decision: (c) => (
    <g stroke={c} stroke-width="1.4">
      <rect x="12" y="48" width="54" height="30" rx="4" fill={tint(c)} />
      <polygon points="113,39 145,64 113,89 81,64" />
      <line x1="66" y1="64" x2="81" y2="64" />
      <line x1="145" y1="64" x2="172" y2="36" />
      <line x1="145" y1="64" x2="172" y2="92" />
      <rect x="172" y="21" width="54" height="29" rx="4" fill="#ebc77430" />
      <rect x="172" y="79" width="54" height="29" rx="8" fill={tint(c)} />
    </g>
  ),
  flow: (c) => (
    <g stroke={c} stroke-width="1.3">
      {[18, 94, 170].map((x) => (
        <g key={x}>
          <rect x={x} y="45" width="54" height="38" rx="5" fill={tint(c)} />
          <line x1={x + 12} y1="59" x2={x + 40} y2="59" />
          <line x1={x + 12} y1="67" x2={x + 30} y2="67" />
        </g>
      ))}
      <line x1="76" y1="64" x2="90" y2="64" />
      <polyline points="86,60 90,64 86,68" />
      <line x1="152" y1="64" x2="166" y2="64" />
      <polyline points="162,60 166,64 162,68" />
    </g>
  ),
  brainstorm: (c) => (
    <g stroke={c} stroke-width="1">
      <line x1="87" y1="64" x2="55" y2="37" />
      <line x1="153" y1="64" x2="185" y2="37" />
      <line x1="120" y1="76" x2="120" y2="106" />
      <rect x="86" y="46" width="68" height="34" rx="7" fill={tint(c)} />
      <rect x="23" y="17" width="48" height="39" rx="2" fill="#eed48c" stroke="none" />
      <rect x="168" y="17" width="48" height="39" rx="2" fill="#b5d6c3" stroke="none" />
      <rect x="97" y="91" width="48" height="31" rx="2" fill="#c8b8ed" stroke="none" />
      <line x1="98" y1="60" x2="141" y2="60" />
      <line x1="105" y1="67" x2="133" y2="67" />
    </g>
  ),
  kanban: (c) => {
    const cards = [
      { h: 28, fill: "#c8b8ed" },
      { h: 46, fill: "#eed48c" },
      { h: 28, fill: "#b5d6c3" },
    ];
    return (
      <g stroke={c} stroke-width="1">
        {cards.map(({ h, fill }, k) => (
          <g key={k}>
            <rect x={22 + 69 * k} y="16" width="60" height="100" rx="5" stroke-opacity="0.4" />
            <line x1={32 + 69 * k} y1="30" x2={60 + 69 * k} y2="30" />
            <rect x={30 + 69 * k} y="43" width="44" height={h} rx="2" fill={fill} stroke="none" />
          </g>
        ))}
        <rect x="30" y="78" width="44" height="26" rx="2" fill="#c8b8ed" stroke="none" opacity="0.5" />
      </g>
    );
  },
  weekly: (c) => {
    const fills = ["#c8b8ed", "#eed48c", "#b5d6c3", "#b7ccef", "#eabacd"];
    return (
      <g stroke={c} stroke-width="1">
        {range(5).map((d) => (
          <g key={d}>
            <rect x={16 + 43 * d} y="27" width="37" height="78" rx="3" stroke-opacity="0.5" />
            <line x1={23 + 43 * d} y1="38" x2={45 + 43 * d} y2="38" />
            <rect x={22 + 43 * d} y={d % 2 === 0 ? 49 : 62} width="25" height="32" rx="1" fill={fills[d]} stroke="none" />
          </g>
        ))}
      </g>
    );
  },
  wireframe: (c) => (
    <g stroke={c} stroke-width="1.2">
      <rect x="27" y="14" width="186" height="104" rx="5" />
      <line x1="27" y1="32" x2="213" y2="32" />
      <line x1="40" y1="23" x2="68" y2="23" />
      <line x1="161" y1="23" x2="197" y2="23" />
      <line x1="42" y1="51" x2="122" y2="51" />
      <line x1="42" y1="59" x2="102" y2="59" />
      <line x1="42" y1="73" x2="112" y2="73" />
      <line x1="42" y1="80" x2="95" y2="80" />
      <rect x="145" y="45" width="50" height="45" rx="2" fill={tint(c)} />
      <line x1="145" y1="45" x2="195" y2="90" stroke-opacity="0.4" />
      <line x1="195" y1="45" x2="145" y2="90" stroke-opacity="0.4" />
      <rect x="42" y="92" width="41" height="12" rx="2" fill={strongTint(c)} />
    </g>
  ),
  note: (c) => (
    <g transform="rotate(-7 120 64)">
      <rect x="78" y="18" width="87" height="94" rx="2" fill={c} />
      <g stroke="#574d37" stroke-width="2" stroke-linecap="round">
        <line x1="94" y1="42" x2="144" y2="42" />
        <line x1="94" y1="53" x2="131" y2="53" />
        <line x1="94" y1="64" x2="138" y2="64" />
      </g>
      <polygon points="151,112 165,98 151,98" fill="#00000020" />
    </g>
  ),
};

export function StarterPreview({ id, color }: StarterPreviewProps) {
  const draw = Object.hasOwn(drawings, id) ? drawings[id] : undefined;
  return (
    <svg class="starter-preview" data-starter={id} viewBox="0 0 240 128" fill="none" aria-hidden="true" focusable="false">
      {draw?.(color)}
    </svg>
  );
}
