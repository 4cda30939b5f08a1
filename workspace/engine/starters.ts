// The catalogue of the eight built-in starters, in catalogue order, as the
// page lists them. Their elements are built by the engine.
export interface StarterTemplate {
  id: string;
  name: string;
  category: string;
  description: string;
  color: string;
}

export const starterTemplates: readonly StarterTemplate[] = [
  { id: "flow", name: "A simple flow", category: "Diagram", description: "Connect the dots. Find the next step.", color: "#b6a0fa" },
  { id: "brainstorm", name: "Room for ideas", category: "Brainstorm", description: "One big thought. A few new directions.", color: "#ebc774" },
  { id: "kanban", name: "Make it happen", category: "Planning", description: "From to-do to a very satisfying done.", color: "#8ecbb4" },
  { id: "weekly", name: "The week ahead", category: "Planning", description: "A little structure for a busy week.", color: "#a4bff2" },
  { id: "wireframe", name: "The next big thing", category: "Design", description: "A starting point for your next screen.", color: "#e5a6bf" },
  { id: "note", name: "A little sticky", category: "Brainstorm", description: "Catch a thought before it gets away.", color: "#eed48c" },
  { id: "gantt", name: "A rough timeline", category: "Planning", description: "Tasks, weeks, milestones. A plan you can move.", color: "#8ecbb4" },
  { id: "decision", name: "Which way next?", category: "Diagram", description: "Decisions, branches, and a little room to rethink.", color: "#b6a0fa" },
];
